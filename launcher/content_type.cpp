// SPDX-License-Identifier: GPL-3.0-or-later
#include "content_type.h"

#include "text_encoding.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 13>
    kTypesByExtension{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".webmanifest", "application/manifest+json"},
        {".ico", "image/x-icon"},
        {".mp3", "audio/mpeg"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
    }};

// Sniffing looks at no more than this many leading bytes.
constexpr std::size_t kSniffLength = 512;

bool is_binary_control(unsigned char c) {
  return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) ||
         (c >= 0x1C && c <= 0x1F);
}

} // namespace

std::string_view content_type_for(std::string_view name) {
  const auto slash = name.rfind('/');
  const std::string_view last =
      slash == std::string_view::npos ? name : name.substr(slash + 1);
  const auto dot = last.rfind('.');
  if (dot == std::string_view::npos)
    return {};
  const std::string_view extension = last.substr(dot);
  for (const auto &[known, type] : kTypesByExtension) {
    if (known == extension)
      return type;
  }
  return {};
}

std::string_view sniff_content_type(std::string_view body) {
  const std::string_view head = body.substr(0, kSniffLength);
  if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1F &&
      static_cast<unsigned char>(head[1]) == 0x8B) {
    return "application/x-gzip";
  }
  for (const char c : head) {
    if (is_binary_control(static_cast<unsigned char>(c))) {
      return "application/octet-stream";
    }
  }
  // A sequence cut off by the end of the sniffed head is accepted when the
  // body goes on past it.
  const Utf8Scan utf8 = scan_utf8(head);
  if (utf8.valid_length < head.size() &&
      !(utf8.cut_off && body.size() > head.size())) {
    return "application/octet-stream";
  }
  return "text/plain; charset=utf-8";
}
