# SPDX-License-Identifier: GPL-3.0-or-later
"""Per-work knowledge: where the book proper starts and ends in each source,
what to drop, which paragraphs are really headings, and where the source
numbers its own divisions. Every entry says why it is there."""
import re

# Options read by the pipeline:
#   start / end       regex on block text: the book runs from the first match of
#                     start up to (not including) the first later match of end
#   drop              regexes: blocks whose text matches are dropped
#   headings          regexes: paragraphs matching in full become headings
#   front             (regex, kind) pairs: a paragraph or heading matching in full is a "dedication" or an "epigraph"
#   subheadings       regexes: paragraphs matching in full become headings of a section within a chapter
#   demote            regexes: headings matching in full become paragraphs
#   skip_classes      extra HTML classes whose elements are left out
#   line_classes      HTML classes of elements that are one line each of a block (an inscription)
#   list_rows         True: runs of paragraphs of short lines (plain-text lists and tables) are one block, lines kept
#   uncaptioned_are_ornaments  True: pictures without a caption are ornaments and are left out
#   letters           True: addresses, datelines and closings of letters become one block each
#   keep_images / drop_images  regexes on picture file names kept or left out whatever their size
#   keep_notes_heading  True: a heading named "Notes" is a section of the book, not the notes' list
#   own_punctuation   True: the text's punctuation is its writers' own, not the keyboard slips typography fixes
#   hook              a function(work) for what no option can say, before the clean-up
#   after             a function(work) run after the clean-up (headings merged, letters joined)
QUIRKS = {}


def quirk(key, **opts):
    QUIRKS[key] = opts


def get(key):
    return QUIRKS.get(key, {})
