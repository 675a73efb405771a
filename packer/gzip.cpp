// SPDX-License-Identifier: GPL-3.0-or-later
#include "gzip.h"

#include <libdeflate.h>

#include <memory>
#include <stdexcept>

std::string gzip_compress(std::string_view bytes, int level) {
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>
      compressor(libdeflate_alloc_compressor(level),
                 &libdeflate_free_compressor);
  if (!compressor)
    throw std::invalid_argument("no such compression level: " +
                                std::to_string(level));
  std::string out(
      libdeflate_gzip_compress_bound(compressor.get(), bytes.size()), '\0');
  const std::size_t size = libdeflate_gzip_compress(
      compressor.get(), bytes.data(), bytes.size(), out.data(), out.size());
  if (size == 0)
    throw std::runtime_error("gzip compression failed");
  out.resize(size);
  return out;
}

std::optional<std::string> gzip_decompress(std::string_view gzip) {
  if (gzip.size() < 18)
    return std::nullopt;
  // The trailer's last four bytes: the size of the data, modulo 2^32.
  const auto byte = [&](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(gzip[i]));
  };
  const std::size_t n = gzip.size();
  std::string out(byte(n - 4) | byte(n - 3) << 8 | byte(n - 2) << 16 |
                      byte(n - 1) << 24,
                  '\0');
  std::unique_ptr<libdeflate_decompressor,
                  decltype(&libdeflate_free_decompressor)>
      decompressor(libdeflate_alloc_decompressor(),
                   &libdeflate_free_decompressor);
  if (!decompressor)
    throw std::bad_alloc();
  std::size_t size = 0;
  if (libdeflate_gzip_decompress(decompressor.get(), gzip.data(), gzip.size(),
                                 out.data(), out.size(),
                                 &size) != LIBDEFLATE_SUCCESS ||
      size != out.size())
    return std::nullopt;
  return out;
}
