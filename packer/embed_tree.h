// SPDX-License-Identifier: GPL-3.0-or-later
// Embedding the packed tree in the executable: one blob with every file's
// bytes back to back, a C++ index of (name, offset, size) sorted by name,
// and an assembler file that pulls the blob into read-only data with .incbin.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct TreeFile {
  std::string name; // from the tree root, '/'-separated
  std::filesystem::path path;
  std::size_t offset = 0;
  std::size_t size = 0;
};

enum class ObjectFormat { Elf, Coff, MachO };

// Every regular file under `root`, sorted by name (bytewise).
std::vector<TreeFile> list_tree(const std::filesystem::path &root);

// Writes the blob and fills in each file's offset and size.
void write_blob(std::vector<TreeFile> &files,
                const std::filesystem::path &blob);

std::string index_source(const std::vector<TreeFile> &files);

std::string blob_assembly(const std::filesystem::path &blob,
                          ObjectFormat format,
                          const std::string &symbol_prefix);
