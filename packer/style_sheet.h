// Style sheets inside the document: their url(...) references to local
// pictures and fonts become data URIs, since the document loads nothing else.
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
