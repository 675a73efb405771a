// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures and fonts that the document names by URL instead of carrying them
// inline: the hall pictures (one of six is shown), the author portraits
// (asked for as the medals are drawn) and the font faces (each read when the
// page first draws with it). Each folder of the collection listed here is
// copied into the tree under the same name, so "hall/dark-portrait.jpg" is
// served next to the document.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "packed_tree.h"

// Every picture (a file media_type_for calls image/*) directly inside
// content/<folder> for each folder, as app/<folder>/<file name>, in name order.
std::vector<PackedFile> picture_files(const std::filesystem::path &content,
                                      const std::vector<std::string> &folders);

// Every font file (font/*) directly inside content/fonts, as app/fonts/<file
// name>, in name order; style sheets name them by that URL (font_url).
std::vector<PackedFile> font_files(const std::filesystem::path &content);
