// SPDX-License-Identifier: GPL-3.0-or-later
#include "gunzip.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace {

// The piece of output a decompression holds at a time.
constexpr std::size_t kPiece = 16 * 1024;

// One zlib inflate stream, ended whichever way its owner leaves.
struct Inflater {
  z_stream stream{};
  bool ready = inflateInit2(&stream, 16 + MAX_WBITS) == Z_OK;
  ~Inflater() {
    if (ready)
      inflateEnd(&stream);
  }
};

} // namespace

bool gunzip_each(std::string_view compressed, const GunzipSink &sink) {
  Inflater inflater;
  if (!inflater.ready)
    return false;
  z_stream &stream = inflater.stream;
  std::array<char, kPiece> out;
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
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = out.size() - stream.avail_out;
    if (produced > 0 && !sink(std::string_view(out.data(), produced)))
      return false;
    const bool input_left = stream.avail_in > 0 || consumed < compressed.size();
    if (status == Z_STREAM_END) {
      if (!input_left)
        return true;
      // Another member follows.
      if (inflateReset(&stream) != Z_OK)
        return false;
      continue;
    }
    if (status == Z_BUF_ERROR) {
      // No progress possible: without input the stream was cut short; with
      // input left and room for output, the data is corrupt.
      if (!input_left)
        return false;
      if (stream.avail_in == 0 || stream.avail_out == 0)
        continue;
      return false;
    }
    if (status != Z_OK)
      return false;
  }
}

std::optional<std::uint64_t> gunzip_size(std::string_view compressed) {
  std::uint64_t size = 0;
  const bool ok = gunzip_each(compressed, [&](std::string_view piece) {
    size += piece.size();
    return true;
  });
  if (!ok)
    return std::nullopt;
  return size;
}

std::string gunzip(std::string_view compressed) {
  std::string out;
  const bool ok = gunzip_each(compressed, [&](std::string_view piece) {
    out.append(piece);
    return true;
  });
  return ok ? out : std::string(compressed);
}
