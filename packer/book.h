// SPDX-License-Identifier: GPL-3.0-or-later
// A work's text: its work source (content/works/<key>.md) read into entries
// and footnotes, and the one-line book file the client runs to register it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "packed_tree.h"
#include "source_files.h"

struct Entry {
  std::string sp; // "N" narrative paragraph, "HDR" header
  std::string t;  // HTML
  std::string st; // reference label, empty when the entry has none
  // How a narrative entry of the front matter is set: "dedication",
  // "epigraph", or empty for an ordinary paragraph.
  std::string kind;
};

struct Footnote {
  std::string n;
  std::string t;
};

struct Book {
  std::string key;
  std::vector<Entry> entries;
  std::vector<Footnote> footnotes;
  // The work's pictures, each packed as its own file
  // (app/figures/<key>.<n>.webp) that the entries name by URL, so that the book
  // file carries text only and a picture is fetched when it comes into view.
  std::vector<PackedFile> figures;
};

// Pictures may only come from `roots` (the collection's directory).
Book read_work_source(const std::filesystem::path &source,
                      const AllowedRoots &roots);

// The whole book file, one line without a line end.
std::string book_file_text(const Book &book);

// Work keys become file names and URLs: lowercase ASCII words joined by "-".
bool is_valid_work_key(const std::string &key);
