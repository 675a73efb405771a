#include "gzip.h"

#include <libdeflate.h>

#include <memory>
#include <stdexcept>

std::string gzip_compress(std::string_view bytes) {
  constexpr int strongest_level = 12;
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>
      compressor(libdeflate_alloc_compressor(strongest_level),
                 &libdeflate_free_compressor);
  if (!compressor)
    throw std::bad_alloc();
  std::string out(
      libdeflate_gzip_compress_bound(compressor.get(), bytes.size()), '\0');
  const std::size_t size = libdeflate_gzip_compress(
      compressor.get(), bytes.data(), bytes.size(), out.data(), out.size());
  if (size == 0)
    throw std::runtime_error("gzip compression failed");
  out.resize(size);
  return out;
}
