// SPDX-License-Identifier: GPL-3.0-or-later
// A small packed tree built in memory, laid out as the packer lays it out.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asset_tree.h"

std::string gzip(std::string_view data);

class TestTree {
public:
  // Files by name from the tree root ("app/..."), in any order.
  explicit TestTree(std::vector<std::pair<std::string, std::string>> files);
  AssetTree tree() const;

private:
  std::vector<std::pair<std::string, std::string>> files_;
  std::string blob_;
  std::vector<EmbeddedAsset> index_;
};
