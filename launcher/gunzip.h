// In-memory decompression of stored gzip files for clients that do not
// accept gzip.
#pragma once

#include <string>
#include <string_view>

// Decompresses a complete gzip stream, every member of it. On any error (bad
// header, corrupt or truncated data, trailing bytes that are not a member)
// the input comes back unchanged.
std::string gunzip(std::string_view compressed);
