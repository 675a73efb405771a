// SPDX-License-Identifier: GPL-3.0-or-later
// The client document: the skeleton library/shell/index.html with every
// script, style sheet, data block and picture it names written inline; the
// font faces its style sheets name are files of the tree (style_sheet.h).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "source_files.h"

// What the client's first drawing of the home makes of the skeleton, drawn at
// pack time by packer/home_grid.mjs: for elements named by id ("body" for the
// body), the attributes they end with and, where given, their new content (the
// skeleton's element must be empty); and elements to add at the end of the
// head. The document ships with these, so the home shows before the scripts
// that draw it have run.
struct DrawnElement {
  std::vector<std::pair<std::string, std::string>> attributes;
  std::optional<std::string> content;
};
struct DrawnHome {
  std::map<std::string, DrawnElement> elements;
  std::vector<std::string> head;
};

// Reads the JSON file home_grid.mjs writes; throws PackError naming the file.
DrawnHome read_drawn_home(const std::filesystem::path &file);

std::string assemble_document(const std::filesystem::path &skeleton,
                              const AllowedRoots &roots,
                              const DrawnHome &drawn = {});

// The same for skeleton text `html`, its references read relative to
// `skeleton`.
std::string assemble_document(std::string_view html,
                              const std::filesystem::path &skeleton,
                              const AllowedRoots &roots,
                              const DrawnHome &drawn = {});

// A JSON file served beside the document (the web app manifest), compacted,
// with every string that names a picture or font replaced by its data URI.
std::string embedded_json_file(const std::filesystem::path &file,
                               const AllowedRoots &roots);

// Text placed inside <script>: a "</script" would end the element early and
// "<!--" would change how the parser reads the rest, so both are neutralised
// in a way that leaves the script (or JSON) meaning the same.
std::string escape_script_text(std::string_view text, bool is_json);
