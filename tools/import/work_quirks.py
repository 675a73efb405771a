"""The quirk table's entries, one per work that needs one."""
from quirks import quirk
