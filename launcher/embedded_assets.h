// SPDX-License-Identifier: GPL-3.0-or-later
// The packed asset tree as the build embeds it: one blob pulled in with .incbin
// and a generated index of the files in it, sorted by name.
#pragma once

#include <cstddef>

struct EmbeddedAsset {
  const char
      *name; // path from the tree root, e.g. "app/books/common-sense.js.gz"
  std::size_t offset; // into cf_asset_blob
  std::size_t size;
};

extern "C" const unsigned char cf_asset_blob[];
extern const EmbeddedAsset cf_asset_index[];
extern const std::size_t cf_asset_count;
