#include "gunzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace {

// The trailer's length field (size modulo 2^32 of the last member) sizes the
// first allocation. It is only a hint, and garbage for bytes that are not
// gzip, so it is capped by deflate's best possible ratio.
std::size_t size_hint(std::string_view compressed) {
  constexpr std::size_t kMaxRatio = 1032;
  if (compressed.size() < 18)
    return 0;
  const auto *tail =
      reinterpret_cast<const unsigned char *>(compressed.data()) +
      compressed.size() - 4;
  const std::uint32_t isize = tail[0] | (tail[1] << 8) | (tail[2] << 16) |
                              (static_cast<std::uint32_t>(tail[3]) << 24);
  return std::min<std::size_t>(
      {isize, compressed.size() * kMaxRatio, std::size_t{64} << 20});
}

} // namespace

std::string gunzip(std::string_view compressed) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    return std::string(compressed);
  }
  std::string out;
  out.resize(std::max<std::size_t>(size_hint(compressed), 4096));
  std::size_t produced = 0;
  stream.next_in =
      reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
  bool ok = false;
  // zlib's counters are 32-bit; feed input in slices so very large inputs are
  // read whole.
  std::size_t consumed = 0;
  for (;;) {
    if (stream.avail_in == 0 && consumed < compressed.size()) {
      const std::size_t slice =
          std::min<std::size_t>(compressed.size() - consumed, 1u << 30);
      stream.next_in = reinterpret_cast<Bytef *>(
          const_cast<char *>(compressed.data() + consumed));
      stream.avail_in = static_cast<uInt>(slice);
      consumed += slice;
    }
    if (produced == out.size())
      out.resize(out.size() * 2);
    const std::size_t room =
        std::min<std::size_t>(out.size() - produced, 1u << 30);
    stream.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
    stream.avail_out = static_cast<uInt>(room);
    const int status = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (status == Z_STREAM_END) {
      if (stream.avail_in == 0 && consumed == compressed.size()) {
        ok = true;
        break;
      }
      // Another member follows.
      if (inflateReset(&stream) != Z_OK)
        break;
      continue;
    }
    if (status == Z_BUF_ERROR) {
      // No progress possible: with input left that means corrupt data, and
      // without input the stream was cut short.
      if (stream.avail_in == 0 && consumed == compressed.size())
        break;
      if (stream.avail_in == 0 || stream.avail_out == 0)
        continue;
      break;
    }
    if (status != Z_OK)
      break;
  }
  inflateEnd(&stream);
  if (!ok)
    return std::string(compressed);
  out.resize(produced);
  return out;
}
