// The full-text search's prefilter: every three-character sequence of the
// works' folded text, mapped to the works that hold it, so that a search can
// leave out works that cannot match before it loads them.
#pragma once

#include <vector>

#include "book.h"
#include "packed_tree.h"

// app/data/qx-search-index.json:
//   {"v":1,"search":"data/search/","texts":[work key, ...],"grams":{"abc":"<hex bitmap>", ...}}
// Bit i of the bitmap (hex digits read from the right, four bits each) says
// whether texts[i] holds the sequence. Sequences count only when all three
// characters are a-z, 0-9, a blank, U+00C0-U+024F, U+0370-U+03FF or
// U+1E00-U+1FFF after folding. A text whose entries the client strips in a
// way this index does not reproduce is left out of "texts" (always scanned).
//
// app/data/search/<key>.json for each text of "texts": what the search reads
// instead of the whole book (which carries its pictures):
//   {"v":1,"n":entry count,"st":{"<entry index>":"<label>", ...},"text":"..."}
// where text is every entry's text stripped of tags, blanks collapsed and
// trimmed, exactly as the client strips it, joined by line ends.
std::vector<PackedFile> search_files(const std::vector<Book>& books);
