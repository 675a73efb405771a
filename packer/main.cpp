// cf-packer: turns the library (client sources) and the collection (content)
// into the packed asset tree that the launcher embeds.
//
//   cf-packer --library <library dir> --content <content dir> --out <tree dir>
//
// Writes <tree dir>/app/index.html.gz, app/manifest.json.gz,
// app/books/<key>.js.gz and the pictures and fonts the document asks for by
// URL (app/hall/, app/portraits/, app/fonts/). The full-text search's files are added to the
// tree afterwards by search_index.mjs, which reads these book files with the
// client's own code.
#include "book.h"
#include "document.h"
#include "pack_error.h"
#include "packed_tree.h"
#include "picture_files.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path library;
  fs::path content;
  fs::path out;
};

Options read_options(int argc, char **argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--library") == 0)
      options.library = argv[i + 1];
    else if (std::strcmp(argv[i], "--content") == 0)
      options.content = argv[i + 1];
    else if (std::strcmp(argv[i], "--out") == 0)
      options.out = argv[i + 1];
    else
      throw PackError(std::string("unknown option ") + argv[i]);
  }
  if (argc % 2 == 0 || options.library.empty() || options.content.empty() ||
      options.out.empty())
    throw PackError(
        "usage: cf-packer --library <dir> --content <dir> --out <dir>");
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

} // namespace

int main(int argc, char **argv) {
  try {
    const Options options = read_options(argc, argv);
    const fs::path skeleton = options.library / "shell" / "index.html";
    if (!fs::is_regular_file(skeleton))
      throw PackError(skeleton.generic_string() +
                      " is missing: the document skeleton is what the client "
                      "is packed from");
    const AllowedRoots library_and_content{options.library, options.content};
    const AllowedRoots content_only{options.content};

    std::vector<Book> books;
    for (const fs::path &source : work_sources(options.content))
      books.push_back(read_work_source(source, content_only));

    std::vector<PackedFile> files;
    files.push_back(
        {"app/index.html", assemble_document(skeleton, library_and_content)});
    // The web app manifest the document links, so the library installs as an
    // app window; its icon is the document's own, inline.
    files.push_back(
        {"app/manifest.json",
         embedded_json_file(options.library / "shell" / "manifest.json",
                            library_and_content)});
    for (const Book &book : books)
      files.push_back({"app/books/" + book.key + ".js", book_file_text(book)});
    for (PackedFile &file : picture_files(options.content, {"hall", "portraits"}))
      files.push_back(std::move(file));
    for (PackedFile &file : font_files(options.content))
      files.push_back(std::move(file));

    write_packed_tree(options.out, files);
    return 0;
  } catch (const std::exception &e) {
    std::cerr << "cf-packer: error: " << e.what() << '\n';
    return 1;
  }
}
