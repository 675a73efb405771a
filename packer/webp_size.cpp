// SPDX-License-Identifier: GPL-3.0-or-later
#include "webp_size.h"

#include <webp/decode.h>

std::optional<ImageSize> webp_size(std::string_view bytes) {
  int width = 0;
  int height = 0;
  if (!WebPGetInfo(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                   bytes.size(), &width, &height))
    return std::nullopt;
  return ImageSize{static_cast<unsigned>(width), static_cast<unsigned>(height)};
}
