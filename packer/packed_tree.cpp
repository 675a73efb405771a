// SPDX-License-Identifier: GPL-3.0-or-later
#include "packed_tree.h"

#include "gzip.h"
#include "on_every_core.h"
#include "pack_error.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path &file, const std::string &bytes) {
  fs::create_directories(file.parent_path());
  const fs::path temporary = file.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
      throw pack_error_in(temporary, "cannot be written");
  }
  fs::rename(temporary, file);
}

// The cache: one "<level> <name>" line per file of the tree.
std::map<std::string, int> read_levels(const fs::path &cache) {
  std::map<std::string, int> levels;
  std::ifstream in(cache);
  int level;
  std::string name;
  while (in >> level && in.get() == ' ' && std::getline(in, name))
    levels[name] = level;
  return levels;
}

void write_levels(const fs::path &cache,
                  const std::map<std::string, int> &levels) {
  std::string text;
  for (const auto &[name, level] : levels)
    text += std::to_string(level) + ' ' + name + '\n';
  write_file(cache, text);
}

bool holds_already(const fs::path &gz, const std::string &bytes) {
  std::ifstream in(gz, std::ios::binary);
  if (!in)
    return false;
  const std::string packed{std::istreambuf_iterator<char>(in),
                           std::istreambuf_iterator<char>()};
  const auto stored = gzip_decompress(packed);
  return stored && *stored == bytes;
}

} // namespace

void write_packed_tree(const fs::path &out,
                       const std::vector<PackedFile> &files,
                       const std::vector<std::string> &owned,
                       const PackSettings &settings) {
  std::set<std::string> written;
  for (const auto &file : files) {
    const fs::path name = fs::path(file.name).lexically_normal();
    if (name.empty() || name.is_absolute() || *name.begin() == "..")
      throw PackError("packed file name leaves the tree: " + file.name);
    if (!written.insert(name.generic_string() + ".gz").second)
      throw PackError("two packed files share the name " + file.name);
  }

  // The cache is gone until this run succeeds: a failed run vouches for
  // nothing.
  std::map<std::string, int> levels;
  if (!settings.cache.empty()) {
    levels = read_levels(settings.cache);
    fs::remove(settings.cache);
  }
  run_on_every_core(files.size(), [&](std::size_t i) {
    const fs::path gz = out / (files[i].name + ".gz");
    const auto known = levels.find(files[i].name);
    if (known != levels.end() && known->second == settings.level &&
        holds_already(gz, files[i].bytes))
      return;
    write_file(gz, gzip_compress(files[i].bytes, settings.level));
  });
  if (!settings.cache.empty()) {
    levels.clear();
    for (const auto &file : files)
      levels[file.name] = settings.level;
    write_levels(settings.cache, levels);
  }

  std::vector<fs::path> stale;
  for (const std::string &folder : owned) {
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(out / folder, ec))
      if (entry.is_regular_file() &&
          !written.count(entry.path().lexically_relative(out).generic_string()))
        stale.push_back(entry.path());
  }
  for (const auto &path : stale)
    fs::remove(path);
}
