// SPDX-License-Identifier: GPL-3.0-or-later
#include "asset_handler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_tree.h"

namespace {

const std::string kIndex = "<!doctype html><title>library</title>";
const std::string kBook = "__tolvar_register_book(\"x\", [], {});";
const std::string kIndexGz = gzip(kIndex);
const std::string kBookGz = gzip(kBook);
const std::string kBroken = std::string("\x1f\x8b\x08\x00", 4) + "not deflate";
const std::string kNotes = "plain notes, stored as they are";
const std::string kStyle = "body{margin:0}";

const TestTree kTree({
    {"app/index.html.gz", kIndexGz},
    {"app/books/x.js.gz", kBookGz},
    {"app/broken.js.gz", kBroken},
    {"app/notes.txt", kNotes},
    {"app/style.css", kStyle},
    {"outside.html", "not served"},
});

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kJs = "text/javascript; charset=utf-8";
constexpr std::string_view kText = "text/plain; charset=utf-8";
const std::string kNotFound = "404 page not found\n";

// The body as it goes out on the wire.
std::string body_of(const Response &response) {
  std::string body;
  EXPECT_TRUE(response.write_body([&](std::string_view piece) {
    body.append(piece);
    return true;
  }));
  EXPECT_EQ(body.size(), response.content_length());
  return body;
}

struct Case {
  std::string_view method;
  std::string_view target;
  std::string_view accept_encoding; // empty: no such header
  unsigned status;
  std::string body;
  std::string_view content_type;
  std::string_view cache_control;
  std::string_view content_encoding;
};

TEST(AssetHandler, AnswersEveryRequestFromTheServedRoot) {
  LastActivity last_activity{0};
  const AssetHandler handler(kTree.tree().subtree("app"), "Calimere Fennick",
                             last_activity);
  const Case cases[] = {
      {"GET", "/", "gzip, deflate, br", 200, kIndexGz, kHtml, "no-cache",
       "gzip"},
      {"GET", "/index.html", "gzip", 200, kIndexGz, kHtml, "no-cache", "gzip"},
      {"GET", "/", "", 200, kIndex, kHtml, "no-cache", ""},
      {"GET", "/", "GZIP", 200, kIndex, kHtml, "no-cache", ""},
      {"GET", "/", "x-gzip", 200, kIndexGz, kHtml, "no-cache", "gzip"},
      {"GET", "/", "gzip;q=0", 200, kIndexGz, kHtml, "no-cache", "gzip"},
      {"GET", "/", "deflate, br", 200, kIndex, kHtml, "no-cache", ""},
      {"GET", "/books/x.js", "gzip", 200, kBookGz, kJs, "no-cache", "gzip"},
      {"GET", "/books/x.js", "", 200, kBook, kJs, "no-cache", ""},
      {"GET", "/books/x.js.gz", "gzip", 200, kBookGz, "application/x-gzip",
       "no-cache", ""},
      {"GET", "/../index.html", "gzip", 200, kIndexGz, kHtml, "no-cache",
       "gzip"},
      {"GET", "//books/./y/../x.js", "gzip", 200, kBookGz, kJs, "no-cache",
       "gzip"},
      {"GET", "/%62ooks/x%2Ejs", "gzip", 200, kBookGz, kJs, "no-cache", "gzip"},
      {"GET", "/%2e%2e/index.html", "gzip", 200, kIndexGz, kHtml, "no-cache",
       "gzip"},
      {"GET", "http://127.0.0.1:18524/index.html?v=2", "gzip", 200, kIndexGz,
       kHtml, "no-cache", "gzip"},
      {"GET", "/broken.js", "", 200, kBroken, kJs, "no-cache", ""},
      {"GET", "/notes.txt", "gzip", 200, kNotes, kText, "no-cache", ""},
      {"GET", "/style.css", "gzip", 200, kStyle, "text/css; charset=utf-8",
       "no-cache", ""},
      {"GET", "/qx-ping", "", 200, "Calimere Fennick", kText, "no-store", ""},
      {"GET", "/qx-ping/", "", 200, "Calimere Fennick", kText, "no-store", ""},
      {"GET", "/./qx-ping", "", 200, "Calimere Fennick", kText, "no-store", ""},
      {"GET", "/qx-ping?x=1", "", 200, "Calimere Fennick", kText, "no-store",
       ""},
      {"GET", "/QX-PING", "", 404, kNotFound, kText, "", ""},
      {"GET", "/books", "gzip", 404, kNotFound, kText, "", ""},
      {"GET", "/books/", "gzip", 404, kNotFound, kText, "", ""},
      {"GET", "/app/index.html", "gzip", 404, kNotFound, kText, "", ""},
      {"GET", "/../outside.html", "gzip", 404, kNotFound, kText, "", ""},
      {"GET", "/sw.js", "gzip", 404, kNotFound, kText, "", ""},
      {"GET", "/bad%zz", "gzip", 400, "400 Bad Request", kText, "", ""},
      {"POST", "/", "gzip", 200, kIndexGz, kHtml, "no-cache", "gzip"},
      {"BREW", "/books/x.js", "", 200, kBook, kJs, "no-cache", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::string(c.target) + " [" +
                 std::string(c.accept_encoding) + "]");
    const Response r = handler(c.method, c.target, c.accept_encoding);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(body_of(r), c.body);
    EXPECT_EQ(r.header("Content-Type"), c.content_type);
    EXPECT_EQ(r.header("Cache-Control"), c.cache_control);
    EXPECT_EQ(r.header("Content-Encoding"), c.content_encoding);
    EXPECT_EQ(r.header("X-Content-Type-Options"),
              c.status == 200 ? "" : "nosniff");
    EXPECT_TRUE(r.send_body);
    for (std::string_view absent :
         {"ETag", "Last-Modified", "Vary", "Location"}) {
      EXPECT_EQ(r.header(absent), "");
    }
  }
}

TEST(AssetHandler, HeadGetsTheHeadersOfGetWithoutBody) {
  LastActivity last_activity{0};
  const AssetHandler handler(kTree.tree().subtree("app"), "Calimere Fennick",
                             last_activity);
  for (std::string_view encoding : {"gzip", ""}) {
    SCOPED_TRACE(encoding);
    const Response get = handler("GET", "/", encoding);
    const Response head = handler("HEAD", "/", encoding);
    EXPECT_EQ(head.headers, get.headers);
    // The length still goes out.
    EXPECT_EQ(head.content_length(), get.content_length());
    EXPECT_FALSE(head.send_body);
  }
}

TEST(AssetHandler, InflatesLargeFilesPieceByPiece) {
  std::string big;
  for (int i = 0; big.size() < 3'000'000; ++i)
    big += "line " + std::to_string(i) + " of a long work\n";
  const TestTree tree({{"app/big.js.gz", gzip(big)}});
  LastActivity last_activity{0};
  const AssetHandler handler(tree.tree().subtree("app"), "Calimere Fennick",
                             last_activity);
  const Response r = handler("GET", "/big.js", "");
  EXPECT_EQ(r.content_length(), big.size());
  std::string body;
  std::size_t largest = 0;
  r.write_body([&](std::string_view piece) {
    largest = std::max(largest, piece.size());
    body.append(piece);
    return true;
  });
  EXPECT_TRUE(body == big);
  EXPECT_LE(largest, 64u * 1024);
}

TEST(AssetHandler, EveryRequestStampsTheActivityTime) {
  LastActivity last_activity{0};
  const AssetHandler handler(kTree.tree().subtree("app"), "Calimere Fennick",
                             last_activity);
  for (std::string_view target : {"/", "/qx-ping", "/sw.js", "/bad%zz"}) {
    SCOPED_TRACE(target);
    last_activity.store(0);
    const std::int64_t before = unix_now();
    handler("GET", target, "");
    EXPECT_GE(last_activity.load(), before);
    EXPECT_LE(last_activity.load(), unix_now());
  }
}

} // namespace
