#include "picture_files.h"

#include "source_files.h"

#include <algorithm>

namespace fs = std::filesystem;

std::vector<PackedFile> picture_files(const fs::path &content,
                                      const std::vector<std::string> &folders) {
  std::vector<PackedFile> files;
  for (const std::string &folder : folders) {
    std::vector<fs::path> pictures;
    if (fs::is_directory(content / folder))
      for (const auto &entry : fs::directory_iterator(content / folder)) {
        const std::string type = media_type_for(entry.path());
        if (entry.is_regular_file() && type.rfind("image/", 0) == 0)
          pictures.push_back(entry.path());
      }
    std::sort(pictures.begin(), pictures.end());
    for (const fs::path &picture : pictures)
      files.push_back({"app/" + folder + "/" + picture.filename().string(),
                       read_source_file(picture)});
  }
  return files;
}
