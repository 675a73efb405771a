// SPDX-License-Identifier: GPL-3.0-or-later
// cf-packer: turns the library (client sources) and the collection (content)
// into the packed asset tree that the launcher embeds.
//
//   cf-packer --library <library dir> --content <content dir> --out <tree dir>
//             [--part document|books] [--level 1-12] [--cache <file>]
//             [--stamp <file>] [--drawn <file>] [--notice <file>]...
//
// The document part writes <tree dir>/app/index.html.gz,
// app/manifest.json.gz and, with --notice, app/licences.txt.gz: the licence
// notice the library's footer leads to, the files given one after another
// (the project's NOTICE, then LICENSE); the books part app/books/<key>.js.gz,
// the pictures of their text (app/figures/) and the pictures and fonts the
// document asks for by URL (app/hall/, app/portraits/, app/fonts/). Without
// --part, both. The full-text search's files are added to the tree afterwards
// by search_index.mjs, which reads these book files with the client's own code.
//
// --level is libdeflate's (12, the smallest, by default); --cache names a
// file that lets a later run skip files it would write unchanged; --stamp
// names a file touched after a successful run, with a make-style dependency
// file beside it (<stamp>.d) listing every file the run read or named;
// --drawn names the home's first drawing, made by home_grid.mjs, which the
// document ships with (document.h).
#include "book.h"
#include "document.h"
#include "gzip.h"
#include "on_every_core.h"
#include "pack_error.h"
#include "packed_tree.h"
#include "picture_files.h"
#include "source_files.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path library;
  fs::path content;
  fs::path out;
  std::string part;
  PackSettings pack;
  fs::path stamp;
  fs::path drawn;
  std::vector<fs::path> notices;
};

int read_level(const std::string &text) {
  const bool number = !text.empty() && text.size() <= 2 &&
                      std::all_of(text.begin(), text.end(),
                                  [](char c) { return c >= '0' && c <= '9'; });
  const int level = number ? std::stoi(text) : 0;
  if (level < fastest_level || level > strongest_level)
    throw PackError("--level takes a number from 1 to 12, not " + text);
  return level;
}

Options read_options(int argc, char **argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string value = argv[i + 1];
    if (std::strcmp(argv[i], "--library") == 0)
      options.library = value;
    else if (std::strcmp(argv[i], "--content") == 0)
      options.content = value;
    else if (std::strcmp(argv[i], "--out") == 0)
      options.out = value;
    else if (std::strcmp(argv[i], "--part") == 0 &&
             (value == "document" || value == "books"))
      options.part = value;
    else if (std::strcmp(argv[i], "--level") == 0)
      options.pack.level = read_level(value);
    else if (std::strcmp(argv[i], "--cache") == 0)
      options.pack.cache = value;
    else if (std::strcmp(argv[i], "--stamp") == 0)
      options.stamp = value;
    else if (std::strcmp(argv[i], "--drawn") == 0)
      options.drawn = value;
    else if (std::strcmp(argv[i], "--notice") == 0)
      options.notices.push_back(value);
    else
      throw PackError(std::string("unknown option ") + argv[i] + " " + value);
  }
  if (argc % 2 == 0 || options.library.empty() || options.content.empty() ||
      options.out.empty())
    throw PackError("usage: cf-packer --library <dir> --content <dir> --out "
                    "<dir> [--part document|books] [--level 1-12] "
                    "[--cache <file>] [--stamp <file>] [--drawn <file>] "
                    "[--notice <file>]...");
  return options;
}

std::vector<fs::path> work_sources(const fs::path &content) {
  std::vector<fs::path> sources;
  const fs::path works = content / "works";
  if (fs::is_directory(works))
    for (const auto &entry : fs::directory_iterator(works))
      if (entry.path().extension() == ".md")
        sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  return sources;
}

// The notice files one after another, a blank line between them. Read as
// sources, so an edit to one packs the document part again.
std::string joined_notice(const std::vector<fs::path> &notices) {
  std::string text;
  for (const fs::path &file : notices) {
    if (!text.empty())
      text += '\n';
    text += read_source_file(file);
  }
  return text;
}

void add_document(const Options &options, std::vector<PackedFile> &files) {
  const fs::path skeleton = options.library / "shell" / "index.html";
  if (!fs::is_regular_file(skeleton))
    throw PackError(skeleton.generic_string() +
                    " is missing: the document skeleton is what the client "
                    "is packed from");
  const AllowedRoots library_and_content{options.library, options.content};
  const DrawnHome drawn =
      options.drawn.empty() ? DrawnHome{} : read_drawn_home(options.drawn);
  files.push_back({"app/index.html",
                   assemble_document(skeleton, library_and_content, drawn)});
  // The web app manifest the document links, so the library installs as an
  // app window; its icon is the document's own, inline.
  files.push_back(
      {"app/manifest.json",
       embedded_json_file(options.library / "shell" / "manifest.json",
                          library_and_content)});
  if (!options.notices.empty())
    files.push_back({"app/licences.txt", joined_notice(options.notices)});
}

// The book files, rendered a work per thread (in name order all the same),
// with the pictures of their text, and the pictures and fonts that the document
// names by URL.
void add_books(const Options &options, std::vector<PackedFile> &files) {
  const AllowedRoots content_only{options.content};
  const std::vector<fs::path> sources = work_sources(options.content);
  std::vector<PackedFile> books(sources.size());
  std::vector<std::vector<PackedFile>> figures(sources.size());
  run_on_every_core(sources.size(), [&](std::size_t i) {
    Book book = read_work_source(sources[i], content_only);
    books[i] = {"app/books/" + book.key + ".js", book_file_text(book)};
    figures[i] = std::move(book.figures);
  });
  for (std::size_t i = 0; i < books.size(); ++i) {
    files.push_back(std::move(books[i]));
    for (PackedFile &figure : figures[i])
      files.push_back(std::move(figure));
  }
  for (PackedFile &file : picture_files(options.content, {"hall", "portraits"}))
    files.push_back(std::move(file));
  for (PackedFile &file : font_files(options.content))
    files.push_back(std::move(file));
}

// "<stamp>: <file> <file> …" with the spaces in names escaped, as make reads.
void write_stamp(const fs::path &stamp) {
  std::string depfile = stamp.generic_string() + ":";
  for (const fs::path &file : input_files()) {
    depfile += " \\\n ";
    for (char c : file.generic_string()) {
      if (c == ' ' || c == '#')
        depfile += '\\';
      if (c == '$')
        depfile += '$';
      depfile += c;
    }
  }
  std::ofstream(stamp.string() + ".d", std::ios::trunc) << depfile << '\n';
  std::ofstream(stamp, std::ios::trunc).flush();
}

} // namespace

int main(int argc, char **argv) {
  try {
    const Options options = read_options(argc, argv);
    std::vector<PackedFile> files;
    std::vector<std::string> owned;
    if (options.part != "books") {
      add_document(options, files);
      owned.push_back("app");
    }
    if (options.part != "document") {
      add_books(options, files);
      owned.insert(owned.end(), {"app/books", "app/figures", "app/hall",
                                 "app/portraits", "app/fonts"});
    }
    write_packed_tree(options.out, files, owned, options.pack);
    if (!options.stamp.empty())
      write_stamp(options.stamp);
    return 0;
  } catch (const std::exception &e) {
    std::cerr << "cf-packer: error: " << e.what() << '\n';
    return 1;
  }
}
