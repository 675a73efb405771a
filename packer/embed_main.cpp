// SPDX-License-Identifier: GPL-3.0-or-later
// cf-embed-tree: turns the packed asset tree into the sources of the
// embedded asset library (see launcher/embedded_assets.h).
//
//   cf-embed-tree --tree <dir> --blob <file> --index <file.cpp> --asm <file.S>
//                 --format elf|coff|macho [--symbol-prefix <prefix>]
#include "embed_tree.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <map>

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path &file, const std::string &text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush())
    throw std::runtime_error("cannot write " + file.string());
}

} // namespace

int main(int argc, char **argv) {
  try {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2)
      options[argv[i]] = argv[i + 1];
    for (const char *required :
         {"--tree", "--blob", "--index", "--asm", "--format"})
      if (!options.count(required))
        throw std::runtime_error(
            "usage: cf-embed-tree --tree <dir> --blob <file> --index "
            "<file.cpp> --asm <file.S> --format elf|coff|macho "
            "[--symbol-prefix <prefix>]");
    const std::map<std::string, ObjectFormat> formats{
        {"elf", ObjectFormat::Elf},
        {"coff", ObjectFormat::Coff},
        {"macho", ObjectFormat::MachO}};
    const auto format = formats.find(options["--format"]);
    if (format == formats.end())
      throw std::runtime_error("unknown object format " + options["--format"]);
    const std::string prefix =
        options.count("--symbol-prefix")
            ? options["--symbol-prefix"]
            : (format->second == ObjectFormat::MachO ? "_" : "");
    if (!fs::is_directory(options["--tree"]))
      throw std::runtime_error("no packed tree at " + options["--tree"]);

    auto files = list_tree(options["--tree"]);
    write_blob(files, options["--blob"]);
    write_text(options["--index"], index_source(files));
    write_text(options["--asm"],
               blob_assembly(options["--blob"], format->second, prefix));
    return 0;
  } catch (const std::exception &e) {
    std::cerr << "cf-embed-tree: error: " << e.what() << '\n';
    return 1;
  }
}
