// The client document: the skeleton library/shell/index.html with every
// script, style sheet, data block and picture it names written inline; the
// font faces its style sheets name are files of the tree (style_sheet.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "source_files.h"

std::string assemble_document(const std::filesystem::path &skeleton,
                              const AllowedRoots &roots);

// The same for skeleton text `html`, its references read relative to
// `skeleton`.
std::string assemble_document(std::string_view html,
                              const std::filesystem::path &skeleton,
                              const AllowedRoots &roots);

// A JSON file served beside the document (the web app manifest), compacted,
// with every string that names a picture or font replaced by its data URI.
std::string embedded_json_file(const std::filesystem::path &file,
                               const AllowedRoots &roots);

// Text placed inside <script>: a "</script" would end the element early and
// "<!--" would change how the parser reads the rest, so both are neutralised
// in a way that leaves the script (or JSON) meaning the same.
std::string escape_script_text(std::string_view text, bool is_json);
