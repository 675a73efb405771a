// SPDX-License-Identifier: GPL-3.0-or-later
// The packed asset tree on disk: every file stored gzip-compressed under its
// name plus ".gz". The tree is written in parts (the document, the books and
// pictures, the search files), each owning the files of its own folders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct PackedFile {
  std::string name;  // from the tree root, e.g. "app/books/common-sense.js"
  std::string bytes; // uncompressed
};

struct PackSettings {
  int level = 12; // libdeflate's, 1 (fastest) to 12 (smallest)
  // A record of the level each file was last written at. With it, a file
  // whose .gz already holds exactly its bytes at this level is left alone,
  // so a rebuild compresses only what changed.
  std::filesystem::path cache;
};

// Compresses on every core, writes each file as <out>/<name>.gz and removes
// the files directly inside the `owned` folders (e.g. "app/books") that an
// earlier run left behind.
void write_packed_tree(const std::filesystem::path &out,
                       const std::vector<PackedFile> &files,
                       const std::vector<std::string> &owned,
                       const PackSettings &settings);
