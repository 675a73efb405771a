// SPDX-License-Identifier: GPL-3.0-or-later
// The collection's data blocks as JSON (nlohmann's ordered_json): objects keep
// their key order, so a rewritten block differs from its source only where
// the packer meant to change it.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

using Json = nlohmann::ordered_json;

// Throws PackError naming `origin` and the line of the first fault.
Json parse_json(std::string_view text, const std::string &origin);

// Without any whitespace between tokens; text stays UTF-8. Throws PackError
// naming `origin` when a string is not valid UTF-8.
std::string write_compact_json(const Json &value, const std::string &origin);

// Appends `value` (valid UTF-8) as a JSON string in ASCII: what JSON requires
// is escaped (quote, backslash, control characters), and so is every other
// character beyond ASCII (\uXXXX, a surrogate pair beyond the BMP). A browser
// decodes an all-ASCII book file several times faster than UTF-8 with a few
// accents and dashes in it, and keeps its text in half the memory.
void append_json_string(std::string &out, std::string_view value);
