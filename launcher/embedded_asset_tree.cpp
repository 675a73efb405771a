// SPDX-License-Identifier: GPL-3.0-or-later
#include "asset_tree.h"

AssetTree embedded_asset_tree() {
  return AssetTree(
      std::span<const EmbeddedAsset>(cf_asset_index, cf_asset_count),
      cf_asset_blob);
}
