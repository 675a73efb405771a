// The pixel size of a WebP picture, read from its header, so that figures
// reserve their space before the picture is decoded.
#pragma once

#include <optional>
#include <string_view>

struct ImageSize {
  unsigned width = 0;
  unsigned height = 0;
};

// Understands the three WebP layouts (lossy VP8, lossless VP8L, extended
// VP8X); anything else, or a truncated header, gives no size.
std::optional<ImageSize> webp_size(std::string_view bytes);
