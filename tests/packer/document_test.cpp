// SPDX-License-Identifier: GPL-3.0-or-later
#include "document.h"
#include "pack_error.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

const AllowedRoots roots{fixtures / "library", fixtures / "content"};

std::string data_uri(const char *type, const char *file) {
  return std::string("data:") + type + ";base64," +
         base64_encode(read_bytes(fixtures / file));
}

TEST(Document, InlinesEveryIncludeOfTheSkeleton) {
  const std::string png = data_uri("image/png", "content/portraits/ann.png");
  const std::string expected =
      "<!doctype html>\n<html lang=\"en\">\n<head>\n"
      "<link rel=\"icon\" href=\"" +
      data_uri("image/svg+xml", "library/shell/icon.svg") +
      "\" type=\"image/svg+xml\">\n"
      "<style id=\"look\">@font-face { font-family: Face; src: "
      "url(\"/fonts/face.woff2\") format(\"woff2\"); }\n"
      "/* url(not-a-file.png) in a comment stays */\n"
      "body { background: url(https://example.org/bg.png); }</style>\n"
      "<style>.p { background: url(\"" +
      png +
      "\"); }</style>\n"
      "<!-- <script src=\"commented-out.js\"></script> -->\n"
      "</head>\n<body>\n"
      "<img alt=\"Ann\" src=\"" +
      png +
      "\">\n"
      "<script id=\"hello\">window.hello = \"<\\/script><\\!-- hi\";</script>\n"
      "<script>window.inline = 1;</script>\n"
      "<script type=\"application/json\" id=\"data\">"
      "{\"portraits\":{\"Ann Lee\":\"" +
      png +
      "\"},"
      "\"note\":\"Keep <\\/script> and \\u003c!-- out\",\"count\":1500.0,"
      "\"tags\":[\"plain "
      "text\",\"https://example.org/x.png\",true,null]}</script>\n"
      "<script type=\"application/json\" id=\"plain\">{\"title\": \"As  "
      "written\",\n \"n\": 2}</script>\n"
      "</body>\n</html>\n";
  EXPECT_EQ(assemble_document(fixtures / "library/shell/index.html", roots),
            expected);
}

TEST(Document, TheWebManifestIsCompactedWithItsIconInline) {
  EXPECT_EQ(
      embedded_json_file(fixtures / "library/shell/manifest.json", roots),
      "{\"name\":\"Fixture "
      "Library\",\"start_url\":\"/\",\"icons\":[{\"src\":\"" +
          data_uri("image/svg+xml", "library/shell/icon.svg") +
          "\",\"sizes\":\"any\"},{\"src\":\"https://example.org/i.png\"}]}");
}

TEST(Document, ShipsTheHomeAsDrawnAtPackTime) {
  ScratchDir dir;
  const auto skeleton =
      dir.write("library/shell/index.html",
                "<html><head><title>t</title></head>\n<body>\n"
                "<script>var s = '<div id=\"grid\"></div>';</script>\n"
                "<div id='sub' class=\"s\">old</div>"
                "<div id=\"grid\" class=\"grid\"></div><p id=\"left\">x</p>\n"
                "</body></html>");
  const auto drawn = dir.write(
      "pack/drawn.json",
      "{\"elements\": {\"body\": {\"attributes\": {\"class\": \"on\"}},"
      "\"grid\": {\"attributes\": {\"id\": \"grid\", \"class\": \"grid\", "
      "\"data-shipped\": "
      "\"a&\\\"b\"}, \"html\": \"<i>chip</i>\"},"
      "\"sub\": {\"attributes\": {\"id\": \"sub\"}}},"
      "\"head\": [\"<style id=\\\"face\\\">.c{}</style>\"]}");
  EXPECT_EQ(
      assemble_document(skeleton,
                        {dir.path() / "library", dir.path() / "content"},
                        read_drawn_home(drawn)),
      "<html><head><title>t</title><style id=\"face\">.c{}</style></head>\n"
      "<body class=\"on\">\n"
      "<script>var s = '<div id=\"grid\"></div>';</script>\n"
      "<div id='sub'>old</div>"
      "<div id=\"grid\" class=\"grid\" "
      "data-shipped=\"a&amp;&quot;b\"><i>chip</i>"
      "</div><p id=\"left\">x</p>\n"
      "</body></html>");
}

TEST(Document, ADrawnElementMustBeEmptyInTheSkeleton) {
  ScratchDir dir;
  const auto skeleton = dir.write("library/shell/index.html",
                                  "<body><div id=\"grid\">x</div></body>");
  const auto drawn = dir.write(
      "pack/drawn.json",
      "{\"elements\": {\"grid\": {\"attributes\": {}, \"html\": \"y\"}}, "
      "\"head\": []}");
  EXPECT_THROW(assemble_document(
                   skeleton, {dir.path() / "library", dir.path() / "content"},
                   read_drawn_home(drawn)),
               PackError);
  const auto wrong = dir.write("pack/wrong.json", "{\"elements\": []}");
  EXPECT_THROW(read_drawn_home(wrong), PackError);
}

struct BadSkeleton {
  const char *what;
  std::string html;
  const char *message;
};

// gtest prints a case by its description, not by the struct's bytes (which
// hold pointers and so differ from run to run).
void PrintTo(const BadSkeleton &bad, std::ostream *out) { *out << bad.what; }

class RejectedSkeleton : public testing::TestWithParam<BadSkeleton> {};

TEST_P(RejectedSkeleton, IsABuildErrorNamingTheProblem) {
  ScratchDir dir;
  dir.write("content/broken.json", "{\"a\": [1,}\n");
  dir.write("content/picture.json", "{\"p\": \"gone.png\"}");
  dir.write("library/look/bad.css", "a { background: url(gone.png) }");
  const auto skeleton =
      dir.write("library/shell/index.html", "<html>\n" + GetParam().html);
  try {
    assemble_document(skeleton,
                      {dir.path() / "library", dir.path() / "content"});
    FAIL() << GetParam().what << " was accepted";
  } catch (const PackError &e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos)
        << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedSkeleton,
    testing::Values(
        BadSkeleton{"missing script", "<script src=\"../gone.js\"></script>",
                    "index.html:2: missing file ../gone.js"},
        BadSkeleton{"missing style sheet",
                    "<link rel=\"stylesheet\" href=\"gone.css\">",
                    "missing file gone.css"},
        BadSkeleton{"missing font in a style sheet",
                    "<link rel=\"stylesheet\" href=\"../look/bad.css\">",
                    "bad.css:1: missing file gone.png"},
        BadSkeleton{"missing picture in a data block",
                    "<script type=\"application/json\" data-embed "
                    "src=\"../../content/picture.json\"></script>",
                    "picture.json: missing file gone.png"},
        BadSkeleton{"invalid JSON",
                    "<script type=\"application/json\" "
                    "src=\"../../content/broken.json\"></script>",
                    "broken.json:1: invalid JSON"},
        BadSkeleton{"a script from the network",
                    "<script src=\"https://cdn.example.org/x.js\"></script>",
                    "not a file of the library"},
        BadSkeleton{"a file outside the library",
                    "<script src=\"../../../../etc/hostname\"></script>",
                    "outside the library"},
        BadSkeleton{"an unclosed script", "<script>var a;", "never closed"}),
    [](const auto &info) {
      std::string name;
      for (char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

} // namespace
