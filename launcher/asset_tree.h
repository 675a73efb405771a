// SPDX-License-Identifier: GPL-3.0-or-later
// Read-only lookup of whole files in the packed tree, by name relative to a
// root directory inside it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "embedded_assets.h"

class AssetTree {
public:
  // `index` must be sorted by name in byte order, as the packer writes it.
  AssetTree(std::span<const EmbeddedAsset> index, const unsigned char *blob);

  // The tree seen from directory `dir`: names are then looked up below it.
  AssetTree subtree(std::string_view dir) const;

  // The whole bytes of the file `name`; nothing for a missing name and for a
  // directory, which the index holds only implicitly as a prefix of names.
  std::optional<std::string_view> read(std::string_view name) const;

private:
  std::span<const EmbeddedAsset> index_;
  const unsigned char *blob_;
  std::string prefix_;
};

// The tree compiled into this executable.
AssetTree embedded_asset_tree();
