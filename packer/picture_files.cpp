// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_files.h"

#include "source_files.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

void add_folder_files(const fs::path &content, const std::string &folder,
                      std::string_view type_prefix,
                      std::vector<PackedFile> &files) {
  std::vector<fs::path> found;
  if (fs::is_directory(content / folder))
    for (const auto &entry : fs::directory_iterator(content / folder)) {
      const std::string type = media_type_for(entry.path());
      if (entry.is_regular_file() && type.rfind(type_prefix, 0) == 0)
        found.push_back(entry.path());
    }
  std::sort(found.begin(), found.end());
  for (const fs::path &file : found)
    files.push_back({"app/" + folder + "/" + file.filename().string(),
                     read_source_file(file)});
}

} // namespace

std::vector<PackedFile> picture_files(const fs::path &content,
                                      const std::vector<std::string> &folders) {
  std::vector<PackedFile> files;
  for (const std::string &folder : folders)
    add_folder_files(content, folder, "image/", files);
  return files;
}

std::vector<PackedFile> font_files(const fs::path &content) {
  std::vector<PackedFile> files;
  add_folder_files(content, "fonts", "font/", files);
  return files;
}
