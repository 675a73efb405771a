// SPDX-License-Identifier: GPL-3.0-or-later
#include "asset_tree.h"

#include <algorithm>

AssetTree::AssetTree(std::span<const EmbeddedAsset> index,
                     const unsigned char *blob)
    : index_(index), blob_(blob) {}

AssetTree AssetTree::subtree(std::string_view dir) const {
  AssetTree sub = *this;
  sub.prefix_ = prefix_;
  sub.prefix_.append(dir);
  sub.prefix_.push_back('/');
  return sub;
}

std::optional<std::string_view> AssetTree::read(std::string_view name) const {
  std::string full = prefix_;
  full.append(name);
  const std::string_view wanted = full;
  auto it =
      std::lower_bound(index_.begin(), index_.end(), wanted,
                       [](const EmbeddedAsset &entry, std::string_view key) {
                         return std::string_view(entry.name) < key;
                       });
  if (it == index_.end() || std::string_view(it->name) != wanted) {
    return std::nullopt;
  }
  return std::string_view(reinterpret_cast<const char *>(blob_) + it->offset,
                          it->size);
}
