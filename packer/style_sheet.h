// SPDX-License-Identifier: GPL-3.0-or-later
// Style sheets inside the document: their url(...) references to local
// pictures become data URIs. Fonts are files of the packed tree instead
// (font_files): the browser reads a face only when it first draws with it,
// where an inline face is decoded with the document whether used or not.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "source_files.h"

// `css_file` is where the references are relative to (the style sheet, or
// the document skeleton for an inline style).
std::string embed_style_sheet_urls(std::string_view css,
                                   const std::filesystem::path &css_file,
                                   const AllowedRoots &roots);

// The URL a style sheet names a font by: "/fonts/<file name>". The font must
// lie in a folder named "fonts" (content/fonts, which the tree serves).
std::string font_url(const std::filesystem::path &file,
                     const std::filesystem::path &css_file);
