// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncoding, PercentDecodingRejectsOrKeepsAMalformedEscape) {
  struct Case {
    std::string_view text;
    std::optional<std::string> rejecting, keeping;
  };
  const Case cases[] = {
      {"a%20b%2Fc", "a b/c", "a b/c"},  {"%2e%2E", "..", ".."},
      {"100%", std::nullopt, "100%"},   {"%4", std::nullopt, "%4"},
      {"%zz%41", std::nullopt, "%zzA"}, {"", "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(percent_decode(c.text, MalformedEscape::Reject), c.rejecting)
        << c.text;
    EXPECT_EQ(percent_decode(c.text, MalformedEscape::KeepAsWritten), c.keeping)
        << c.text;
  }
}

TEST(TextEncoding, Utf8ScanStopsAtTheFirstFaultAndTellsACutOffSequence) {
  struct Case {
    std::string_view bytes;
    std::size_t valid_length;
    bool cut_off;
  };
  const Case cases[] = {
      {"plain", 5, false},
      {"caf\xc3\xa9", 5, false},
      {"\xf0\x9f\x93\x96 book", 9, false},
      {"ab\xe2\x80", 2, true},        // cut off by the end
      {"ab\xe2\x80x", 2, false},      // broken by a non-continuation byte
      {"\xc0\xaf", 0, false},         // overlong
      {"\xed\xa0\x80", 0, false},     // a surrogate
      {"\xf4\x90\x80\x80", 0, false}, // past U+10FFFF
      {"a\x80", 1, false},            // a stray continuation byte
  };
  for (const Case &c : cases) {
    const Utf8Scan scan = scan_utf8(c.bytes);
    EXPECT_EQ(scan.valid_length, c.valid_length)
        << testing::PrintToString(c.bytes);
    EXPECT_EQ(scan.cut_off, c.cut_off) << testing::PrintToString(c.bytes);
  }
}

TEST(TextEncoding, HexDigitsBothWays) {
  for (unsigned v = 0; v < 16; ++v)
    EXPECT_EQ(hex_digit_value(lowercase_hex_digit(v)), static_cast<int>(v));
  EXPECT_EQ(hex_digit_value('F'), 15);
  EXPECT_EQ(hex_digit_value('g'), -1);
}

} // namespace
