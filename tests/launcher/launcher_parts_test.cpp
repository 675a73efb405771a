// SPDX-License-Identifier: GPL-3.0-or-later
// The small pure pieces under the handler and the watchdog.
#include <gtest/gtest.h>

#include "content_type.h"
#include "gunzip.h"
#include "idle_watchdog.h"
#include "request_path.h"
#include "test_tree.h"

namespace {

TEST(CleanPath, StaysInsideTheRoot) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"/", ""},
      {"/.", ""},
      {"/..", ""},
      {"/index.html", "index.html"},
      {"//a/./b/../c", "a/c"},
      {"/../index.html", "index.html"},
      {"/a/../../../b", "b"},
      {"a/../../b", "b"},
      {"/books/", "books"},
      {"/a//b///", "a/b"},
      {"/.../..x/x..", ".../..x/x.."},
      {"/qx-ping/", "qx-ping"},
  };
  for (const auto &[path, cleaned] : cases) {
    EXPECT_EQ(clean_path(path), cleaned) << path;
  }
}

TEST(Gunzip, ReturnsTheInputOnAnyError) {
  const std::string first = gzip("first member, ");
  const std::string second = gzip(std::string(100000, 'y'));
  std::string bad_header = first;
  bad_header[2] = 7; // a compression method other than deflate
  std::string bad_block = second;
  bad_block[10] = '\xff'; // the reserved block type
  std::string bad_checksum = second;
  bad_checksum[bad_checksum.size() - 6] ^= 0x55;
  const std::string truncated = second.substr(0, second.size() - 5);
  const std::pair<std::string, std::string> cases[] = {
      {first + second, "first member, " + std::string(100000, 'y')},
      {bad_header, bad_header},
      {bad_block, bad_block},
      {bad_checksum, bad_checksum},
      {truncated, truncated},
      {first + "trailing", first + "trailing"},
      {"plain text", "plain text"},
      {"", ""},
  };
  for (const auto &[input, output] : cases) {
    EXPECT_TRUE(gunzip(input) == output) << input.size() << " bytes in";
    const auto size = gunzip_size(input);
    EXPECT_EQ(size.has_value(), input == first + second) << input.size();
    if (size) {
      EXPECT_EQ(*size, output.size());
    }
  }
}

TEST(Gunzip, StopsWhenTheSinkStops) {
  const std::string stored = gzip(std::string(1'000'000, 'z'));
  std::size_t pieces = 0;
  EXPECT_FALSE(
      gunzip_each(stored, [&](std::string_view) { return ++pieces < 3; }));
  EXPECT_EQ(pieces, 3u);
}

TEST(ContentType, FollowsTheRequestedNamesExtension) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"books/common-sense.js", "text/javascript; charset=utf-8"},
      {"site.webmanifest", "application/manifest+json"},
      {"font.woff2", "font/woff2"},
      {"figures/canyons-of-the-colorado.3.webp", "image/webp"},
      // Stored compressed, the notice would be sniffed as gzip without it.
      {"licences.txt", "text/plain; charset=utf-8"},
      {"books/x.js.gz", ""},
      {"INDEX.HTML", ""},
      {"v1.2/readme", ""},
      {"README", ""},
  };
  for (const auto &[name, type] : cases) {
    EXPECT_EQ(content_type_for(name), type) << name;
  }
}

TEST(ContentType, SniffsBodiesWithoutAType) {
  const std::pair<std::string, std::string_view> cases[] = {
      {gzip("x"), "application/x-gzip"},
      {"Calimere Fennick", "text/plain; charset=utf-8"},
      {"caf\xc3\xa9\n\tl\xe2\x80\x99\x61rbre", "text/plain; charset=utf-8"},
      {"", "text/plain; charset=utf-8"},
      {std::string(511, 'a') + "\xc3\xa9", "text/plain; charset=utf-8"},
      {std::string(511, 'a') + "\xc3", "application/octet-stream"},
      {std::string("a\0b", 3), "application/octet-stream"},
      {"latin-1 caf\xe9", "application/octet-stream"},
      {"\x89PNG\r\n\x1a\n", "application/octet-stream"},
  };
  for (const auto &[body, type] : cases) {
    EXPECT_EQ(sniff_content_type(body), type) << body;
  }
}

TEST(IdleWatchdog, EndsOnlyAfterMoreThanThreeHours) {
  const std::int64_t last = 1'700'000'000;
  const std::pair<std::int64_t, bool> cases[] = {
      {last, false},         {last + 10799, false},
      {last + 10800, false}, {last + 10801, true},
      {last + 86400, true},  {last - 5, false}, // the clock stepped back
  };
  for (const auto &[now, expired] : cases) {
    EXPECT_EQ(idle_expired(now, last), expired) << now - last;
  }
}

} // namespace
