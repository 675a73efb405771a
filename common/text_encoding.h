// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-level text helpers shared by the launcher and the packer: hex digits,
// %XX decoding and UTF-8 checking. Header-only, so the launcher's Windows
// build and the host's packer compile the very same code.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The value of a hexadecimal digit (either case), or -1.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The lowercase hexadecimal digit for 0..15.
constexpr char lowercase_hex_digit(unsigned value) {
  return "0123456789abcdef"[value & 15];
}

// What percent_decode does with a '%' that two hex digits do not follow.
enum class MalformedEscape {
  Reject,       // the whole text is refused
  KeepAsWritten // the '%' stays a literal character
};

// `text` with every %XX replaced by the byte it stands for.
inline std::optional<std::string> percent_decode(std::string_view text,
                                                 MalformedEscape malformed) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int high = i + 1 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_digit_value(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      if (malformed == MalformedEscape::Reject)
        return std::nullopt;
      out += '%';
      continue;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

struct Utf8Scan {
  // Bytes from the start that form whole, well-formed sequences.
  std::size_t valid_length = 0;
  // True when the bytes after them are the correct beginning of a sequence
  // that the end of the text cuts off.
  bool cut_off = false;
};

// Scans `bytes` as UTF-8: overlong forms, surrogates and code points past
// U+10FFFF are errors, as are stray continuation bytes.
inline Utf8Scan scan_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned smallest;
    unsigned code;
    if (lead >= 0xC2 && lead <= 0xDF)
      length = 2, smallest = 0x80, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF)
      length = 3, smallest = 0x800, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4)
      length = 4, smallest = 0x10000, code = lead & 0x07u;
    else
      return {i, false};
    std::size_t k = 1;
    for (; k < length && i + k < bytes.size(); ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80)
        return {i, false};
      code = code << 6 | (next & 0x3Fu);
    }
    if (k < length)
      return {i, true};
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
      return {i, false};
    i += length;
  }
  return {i, false};
}
