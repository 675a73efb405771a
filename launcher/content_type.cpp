#include "content_type.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 11>
    kTypesByExtension{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".webmanifest", "application/manifest+json"},
        {".ico", "image/x-icon"},
        {".mp3", "audio/mpeg"},
        {".woff2", "font/woff2"},
    }};

// Sniffing looks at no more than this many leading bytes.
constexpr std::size_t kSniffLength = 512;

bool is_binary_control(unsigned char c) {
  return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) ||
         (c >= 0x1C && c <= 0x1F);
}

// UTF-8 check of a prefix: a sequence cut off by the end of the prefix is
// accepted, since the body may go on past it.
bool is_utf8_prefix(std::string_view bytes, bool cut_off) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length;
    unsigned int min_code;
    unsigned int code;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, min_code = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, min_code = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, min_code = 0x10000, code = lead & 0x07;
    } else {
      return false;
    }
    std::size_t k = 1;
    for (; k < length && i + k < bytes.size(); ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80)
        return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (k < length)
      return cut_off;
    if (code < min_code || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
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
  if (!is_utf8_prefix(head, body.size() > head.size())) {
    return "application/octet-stream";
  }
  return "text/plain; charset=utf-8";
}
