// SPDX-License-Identifier: GPL-3.0-or-later
#include "book.h"
#include "pack_error.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

const AllowedRoots content_root{fixtures / "content"};

TEST(BookFile, EveryConstructOfAWorkSourceBecomesTheExpectedLine) {
  const Book book =
      read_work_source(fixtures / "content/works/sample.md", content_root);
  const std::string expected =
      R"js((function(){if(!window.__tolvar_register_book)return;window.__tolvar_register_book("sample",[)js"
      R"js({"sp": "HDR", "t": "The <i>First</i> Chapter", "st": "I"}, )js"
      R"js({"sp": "N", "t": "It was a \u201cdark\u201d night &amp; the wind &lt;blew&gt;, said \"Tom\".<br>A second line, <i>in italics</i>.", "st": "1"}, )js"
      R"js({"sp": "N", "t": "<img class=\"qx-fig\" alt=\"A &quot;plain&quot; map &amp; key\" width=\"3\" height=\"2\" )js"
      R"js(style=\"display:block;margin:1.2em auto;max-width:100%;height:auto;background:#fff\" )js"
      R"js(loading=\"lazy\" decoding=\"async\" src=\"figures/sample.1.webp\">"}, )js"
      R"js({"sp": "N", "t": "Quoted words run on."}, )js"
      R"js({"sp": "N", "t": "Referenced\u00b9 text."}, )js"
      R"js({"sp": "HDR", "t": "Closing"}],)js"
      R"js([{"n": "1", "t": "A note with <i>emphasis</i>."}]);})();)js";
  EXPECT_EQ(book_file_text(book), expected);
}

TEST(BookFile, EachPictureBecomesOneFileOfTheTreeNamedByItsUse) {
  ScratchDir dir;
  const std::string picture =
      read_source_file(fixtures / "content/images/sample/figure.webp");
  dir.write("images/a.webp", picture);
  dir.write("images/b.webp", picture + std::string(1, '\0'));
  const auto source =
      dir.write("works/two-maps.md",
                "![First](../images/a.webp)\n\n![Second](../images/b.webp)\n\n"
                "![First again](../images/a.webp)\n");
  const Book book = read_work_source(source, {dir.path()});
  ASSERT_EQ(book.figures.size(), 2u);
  EXPECT_EQ(book.figures[0].name, "app/figures/two-maps.1.webp");
  EXPECT_EQ(book.figures[0].bytes, picture);
  EXPECT_EQ(book.figures[1].name, "app/figures/two-maps.2.webp");
  ASSERT_EQ(book.entries.size(), 3u);
  EXPECT_NE(book.entries[2].t.find("src=\"figures/two-maps.1.webp\""),
            std::string::npos);
  EXPECT_EQ(book_file_text(book).find("data:"), std::string::npos);
}

// Beyond ASCII every character is escaped too, so the file is all ASCII; beyond
// the BMP as a surrogate pair.
TEST(
    BookFile,
    ControlCharactersAndTextBeyondAsciiAreEscapedAndEmptyFootnotesAreAnEmptyList) {
  const Book book{"tab-key", {{"N", "a\tb\\c\x01 \U0001D11E", "", ""}}, {}, {}};
  EXPECT_EQ(
      book_file_text(book),
      R"js((function(){if(!window.__tolvar_register_book)return;window.__tolvar_register_book()js"
      R"js("tab-key",[{"sp": "N", "t": "a\tb\\c\u0001 \ud834\udd1e"}],[]);})();)js");
}

TEST(BookFile, ADedicationAndAnEpigraphKeepTheirKindAsAField) {
  ScratchDir dir;
  const auto source = dir.write(
      "works/w.md", "{.dedication} To my father\n\n{.epigraph} *Such dupes "
                    "are men*\\\nCowper\n\n# One\n\nText.\n");
  EXPECT_EQ(
      book_file_text(read_work_source(source, {dir.path()})),
      R"js((function(){if(!window.__tolvar_register_book)return;window.__tolvar_register_book("w",[)js"
      R"js({"sp": "N", "t": "To my father", "kind": "dedication"}, )js"
      R"js({"sp": "N", "t": "<i>Such dupes are men</i><br>Cowper", "kind": "epigraph"}, )js"
      R"js({"sp": "HDR", "t": "One"}, {"sp": "N", "t": "Text."}],[]);})();)js");
}

struct BadSource {
  const char *what;
  std::string text;
  int line;
  const char *message;
};

// gtest prints a case by its description, not by the struct's bytes (which
// hold pointers and so differ from run to run).
void PrintTo(const BadSource &bad, std::ostream *out) { *out << bad.what; }

class RejectedWorkSource : public testing::TestWithParam<BadSource> {};

TEST_P(RejectedWorkSource, NamesTheFileAndLine) {
  ScratchDir dir;
  const auto &bad = GetParam();
  const auto source =
      dir.write("works/bad-work.md", "Fine text.\n\nMore text.\n\n" + bad.text);
  try {
    read_work_source(source, {dir.path()});
    FAIL() << bad.what << " was accepted";
  } catch (const PackError &e) {
    const std::string where =
        source.generic_string() + ":" + std::to_string(bad.line) + ": ";
    EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos)
        << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedWorkSource,
    testing::Values(
        BadSource{"a list", "- one\n- two\n", 5, "a list"},
        BadSource{"an ordered list", "1. one\n", 5, "a list"},
        BadSource{"raw HTML block", "<div>boxed</div>\n", 5, "raw HTML"},
        BadSource{"inline HTML", "Some <b>bold</b> text.\n", 5, "raw HTML"},
        BadSource{"a fenced code block", "```\ncode\n```\n", 5, "a code block"},
        BadSource{"a thematic break", "* * *\n", 5, "a thematic break"},
        BadSource{"a link", "See [this](http://example.org).\n", 5, "a link"},
        BadSource{"strong emphasis", "Very **loud** words.\n", 5,
                  "strong emphasis"},
        BadSource{"a missing picture",
                  "![gone](../images/bad-work/gone.webp)\n", 5,
                  "missing file ../images/bad-work/gone.webp"},
        BadSource{"a label glued to its text", "{#IV}Text\n", 5,
                  "followed by one space"},
        BadSource{"a label with nothing after it", "{#IV}\n", 5,
                  "followed by text"},
        BadSource{"a paragraph of an unknown kind", "{.preface} Text\n", 5,
                  "a dedication or an epigraph"},
        BadSource{"a heading set as a dedication", "# {.dedication} To her\n",
                  5, "a heading cannot be"},
        BadSource{"a line break in a heading", "Title\\\nmore\n===\n", 5,
                  "line break"}),
    [](const auto &info) {
      std::string name;
      for (char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(BookFile, APictureMustBeAWebPInsideTheCollection) {
  ScratchDir dir;
  dir.write("images/w/photo.png",
            read_bytes(fixtures / "content/portraits/ann.png"));
  const auto png = dir.write("works/w.md", "![photo](../images/w/photo.png)\n");
  EXPECT_THROW(read_work_source(png, {dir.path()}), PackError);
  const auto outside =
      dir.write("works/x.md", "![key](../../../etc/passwd.webp)\n");
  EXPECT_THROW(read_work_source(outside, {dir.path()}), PackError);
}

TEST(BookFile, KeysAreLowercaseWordsJoinedByHyphens) {
  for (const char *key : {"common-sense", "federalist-papers-1", "x"})
    EXPECT_TRUE(is_valid_work_key(key)) << key;
  for (const char *key :
       {"", "Common-sense", "a--b", "-a", "a-", "a_b", "a b", "a.b"})
    EXPECT_FALSE(is_valid_work_key(key)) << key;
}

TEST(BookFile, BrokenUtf8IsAnErrorAtItsLine) {
  ScratchDir dir;
  const auto source = dir.write("works/w.md", "Good.\n\nBad \xC3\x28 byte.\n");
  try {
    read_work_source(source, {dir.path()});
    FAIL();
  } catch (const PackError &e) {
    EXPECT_EQ(std::string(e.what()),
              source.generic_string() + ":3: not valid UTF-8");
  }
}

} // namespace
