// The packed asset tree on disk: every file stored gzip-compressed under its
// name plus ".gz", and nothing else left in the tree.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct PackedFile {
  std::string name;  // from the tree root, e.g. "app/books/common-sense.js"
  std::string bytes; // uncompressed
};

// Compresses on every core (the strongest level is slow), writes each file
// as <out>/<name>.gz and removes files that an earlier run left behind.
void write_packed_tree(const std::filesystem::path &out,
                       const std::vector<PackedFile> &files);
