// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel size of a WebP picture, read from its header by libwebp, so that
// figures reserve their space before the picture is decoded.
#pragma once

#include <optional>
#include <string_view>

struct ImageSize {
  unsigned width = 0;
  unsigned height = 0;
};

// No size for anything that is not a WebP picture, or whose header is cut
// short.
std::optional<ImageSize> webp_size(std::string_view bytes);
