// Pictures that the document names by URL instead of carrying them inline:
// the hall pictures (one of six is shown) and the author portraits (asked
// for as the medals are drawn). Each folder of the collection listed here is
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
