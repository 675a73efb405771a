// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"
#include "webp_size.h"

#include <gtest/gtest.h>

namespace {

TEST(WebpSize, ReadsEachOfTheThreeLayouts) {
  struct Case {
    const char *file;
    unsigned width, height;
  };
  for (const Case &c :
       {Case{"lossy-5x4.webp", 5, 4}, Case{"lossless-3x2.webp", 3, 2},
        Case{"extended-7x6.webp", 7, 6}}) {
    const auto size = webp_size(read_bytes(fixtures / "webp" / c.file));
    ASSERT_TRUE(size) << c.file;
    EXPECT_EQ(size->width, c.width) << c.file;
    EXPECT_EQ(size->height, c.height) << c.file;
  }
}

TEST(WebpSize, RejectsOtherAndTruncatedFiles) {
  const std::string lossy = read_bytes(fixtures / "webp/lossy-5x4.webp");
  EXPECT_FALSE(webp_size(lossy.substr(0, 29)));
  EXPECT_FALSE(webp_size(read_bytes(fixtures / "content/portraits/ann.png")));
  EXPECT_FALSE(webp_size(""));
}

} // namespace
