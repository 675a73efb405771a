// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_tree.h"

#include <zlib.h>

#include <algorithm>

std::string gzip(std::string_view data) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef *>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TestTree::TestTree(std::vector<std::pair<std::string, std::string>> files)
    : files_(std::move(files)) {
  std::sort(files_.begin(), files_.end());
  for (const auto &[name, bytes] : files_) {
    index_.push_back({name.c_str(), blob_.size(), bytes.size()});
    blob_ += bytes;
  }
}

AssetTree TestTree::tree() const {
  return AssetTree(index_,
                   reinterpret_cast<const unsigned char *>(blob_.data()));
}
