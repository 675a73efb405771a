// SPDX-License-Identifier: GPL-3.0-or-later
// Just enough of HTML's tokenizer to find the start tags of the document
// skeleton, read their attributes and write them back with changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HtmlAttribute {
  std::string name;   // lowercase
  std::string value;  // with character references decoded
  std::string source; // as written, e.g. id='x'
};

struct HtmlStartTag {
  std::string name; // lowercase
  std::vector<HtmlAttribute> attributes;
  std::size_t end = 0; // just past the closing '>'
};

// Reads the start tag at html[at] (a '<' followed by a letter).
std::optional<HtmlStartTag> read_start_tag(std::string_view html,
                                           std::size_t at);

const HtmlAttribute *find_attribute(const HtmlStartTag &tag,
                                    std::string_view name);

// The start tag with `element` as its name, the attributes as written except
// those named in `dropped`, then `added` (name, value) pairs.
std::string write_start_tag(
    std::string_view element, const HtmlStartTag &tag,
    const std::vector<std::string_view> &dropped,
    const std::vector<std::pair<std::string, std::string>> &added = {});

// Where the text of a raw-text element (script, style) ends: the position of
// its "</name" end tag, matched case-insensitively.
std::size_t find_end_tag(std::string_view html, std::size_t from,
                         std::string_view name);

bool has_token(std::string_view list, std::string_view token);
std::string ascii_lowercase(std::string_view text);
