#include "webp_size.h"

#include <cstdint>

namespace {

std::uint32_t byte_at(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

std::uint32_t le16(std::string_view b, std::size_t i) {
  return byte_at(b, i) | byte_at(b, i + 1) << 8;
}

std::uint32_t le24(std::string_view b, std::size_t i) {
  return le16(b, i) | byte_at(b, i + 2) << 16;
}

std::uint32_t le32(std::string_view b, std::size_t i) {
  return le24(b, i) | byte_at(b, i + 3) << 24;
}

} // namespace

std::optional<ImageSize> webp_size(std::string_view b) {
  // RIFF header (12 bytes), then the first chunk: a four-letter tag, its
  // size, and its payload from offset 20.
  if (b.size() < 30 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WEBP")
    return std::nullopt;
  const std::string_view tag = b.substr(12, 4);
  if (tag == "VP8 ") {
    // Frame tag (3 bytes), start code 9d 01 2a, then 14-bit dimensions.
    if (b.substr(23, 3) != "\x9d\x01\x2a")
      return std::nullopt;
    ImageSize size{le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF};
    if (size.width == 0 || size.height == 0)
      return std::nullopt;
    return size;
  }
  if (tag == "VP8L") {
    // Signature 0x2f, then width - 1 and height - 1 in 14 bits each.
    if (byte_at(b, 20) != 0x2F)
      return std::nullopt;
    std::uint32_t bits = le32(b, 21);
    return ImageSize{(bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1};
  }
  if (tag == "VP8X") {
    // Flags and reserved bytes, then canvas width - 1 and height - 1 in 24
    // bits.
    return ImageSize{le24(b, 24) + 1, le24(b, 27) + 1};
  }
  return std::nullopt;
}
