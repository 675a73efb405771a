/*
 * Builds the data for the full-text search: one text file per indexed book and one index of
 * three-character sequences over all of them. Each entry is decoded to code points, stripped of
 * tags and surplus blanks, and then folded. The stripped form goes into the text file, while the
 * folded form only supplies the sequences. Both steps have to give what the client computes for
 * itself, or the index would rule out works that do match. A book's position in the index's list
 * of texts is also its bit number in the bitmaps.
 */
#include "search_index.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "json.h"

namespace {

// One character and what it folds to: the first `length` items of `to` count, the rest is padding.
struct FoldRow {
  char32_t from;
  int length;
  std::array<char32_t, 3> to;
};

// Lower case, canonical decomposition, marks U+0300-U+036F dropped: exactly
// what the client's String folding gives, for the characters that matter here.
constexpr FoldRow fold_rows[] = {
#include "search_index.fold.inc"
};

// Tested on folded characters, which is why capital A-Z is missing from the ranges.
bool indexable(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U' ' ||
         (c >= 0xC0 && c <= 0x24F) || (c >= 0x370 && c <= 0x3FF) ||
         (c >= 0x1E00 && c <= 0x1FFF);
}

// JavaScript's \s: what the client collapses into one blank.
bool js_space(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x20 ||
         c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow; -1 marks a continuation byte where a character
    // should start.
    int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    // A stray or cut-off sequence costs one byte and yields U+FFFD, so the loop always moves on.
    // For plain ASCII the limit is raised by one, which makes the length test pass.
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The shifted mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Only `a` is lowered, so `b` must already be in lower case.
bool ascii_iequal(std::u32string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char32_t c = a[i];
    if (c >= U'A' && c <= U'Z')
      c += 32;
    if (c != static_cast<unsigned char>(b[i]))
      return false;
  }
  return true;
}

// The client turns <br>, <br/> and <br /> into a blank and drops every other
// tag; a "<" with no ">" after it is text.
std::u32string strip_tags(const std::u32string& html) {
  // Breaks need a pass of their own before tags are dropped. In "a<b<br>c" the break becomes a
  // blank first, which leaves "a<b c" with a "<" that is text; a single pass would take "<b<br>"
  // for one tag and leave "ac".
  std::u32string with_breaks;
  with_breaks.reserve(html.size());
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == U'<' && i + 3 < html.size() && ascii_iequal(std::u32string_view(html).substr(i + 1, 2), "br")) {
      std::size_t j = i + 3;
      while (j < html.size() && js_space(html[j]))
        ++j;
      if (j < html.size() && html[j] == U'/')
        ++j;
      // A break with attributes does not get here with a ">" and stays as written; the second pass
      // then drops it without leaving a blank.
      if (j < html.size() && html[j] == U'>') {
        with_breaks += U' ';
        i = j + 1;
        continue;
      }
    }
    with_breaks += html[i++];
  }
  std::u32string text;
  text.reserve(with_breaks.size());
  for (std::size_t i = 0; i < with_breaks.size();) {
    if (with_breaks[i] == U'<') {
      const std::size_t close = with_breaks.find(U'>', i + 1);
      if (close != std::u32string::npos) {
        i = close + 1;
        continue;
      }
    }
    text += with_breaks[i++];
  }
  return text;
}

void fold_into(std::u32string& out, char32_t c) {
  if (c < 0x80) {
    out += (c >= U'A' && c <= U'Z') ? c + 32 : c;
    return;
  }
  const auto* end = std::end(fold_rows);
  // The binary search relies on fold_rows being sorted by `from`. A character without a row is
  // kept as it is.
  const auto* row = std::lower_bound(std::begin(fold_rows), end, c,
                                     [](const FoldRow& r, char32_t v) { return r.from < v; });
  if (row != end && row->from == c)
    out.append(row->to.data(), row->length);
  else
    out += c;
}

// The entry's text as the client strips it for searching: tags out, blanks
// collapsed, trimmed.
std::u32string stripped_text(const std::string& html) {
  const std::u32string text = strip_tags(decode_utf8(html));
  std::u32string out;
  out.reserve(text.size());
  bool blank = false;
  for (char32_t c : text) {
    if (js_space(c)) {
      blank = true;
      continue;
    }
    // A run of blanks is only remembered, and written once a further character follows. That trims
    // both ends and collapses the middle: " a \n b " becomes "a b".
    if (blank && !out.empty())
      out += U' ';
    blank = false;
    out += c;
  }
  return out;
}

// Folded one character at a time, as the client maps hits back to the text.
std::u32string folded_text(const std::u32string& stripped) {
  std::u32string folded;
  folded.reserve(stripped.size());
  for (char32_t c : stripped)
    fold_into(folded, c);
  return folded;
}

// Only the text is lowered, so the needle must be given in lower case.
bool ascii_icontains(const std::string& text, std::string_view needle) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                     [&](char a, char b) { return lower(a) == b; }) != text.end();
}

// Four bits make one digit, and the lowest four go to the far right. Five bits with 1 and 4 set
// need (5 + 3) / 4 = 2 digits: the low one is 2, the high one 1, giving "12".
std::string hex_bitmap(const std::vector<bool>& bits) {
  static const char digits[] = "0123456789abcdef";
  const std::size_t count = (bits.size() + 3) / 4;
  std::string hex(count, '0');
  for (std::size_t d = 0; d < count; ++d) {
    int value = 0;
    for (int b = 0; b < 4; ++b)
      if (d * 4 + b < bits.size() && bits[d * 4 + b])
        value |= 1 << b;
    hex[count - 1 - d] = digits[value];
  }
  return hex;
}

std::string utf8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text)
    append_utf8(out, c);
  return out;
}

// The stripped entries joined by line ends (stripped text holds none), and
// the reference labels by entry index.
PackedFile search_text_file(const Book& book, const std::vector<std::u32string>& stripped) {
  std::string joined;
  for (std::size_t i = 0; i < stripped.size(); ++i) {
    // An entry with empty text still gets its line, so line i of the joined text belongs to entry
    // i, the same number the labels use as their key.
    if (i)
      joined += '\n';
    joined += utf8(stripped[i]);
  }
  std::string json = "{\"v\":1,\"n\":" + std::to_string(stripped.size()) + ",\"st\":{";
  bool first = true;
  for (std::size_t i = 0; i < book.entries.size(); ++i) {
    if (book.entries[i].st.empty())
      continue;
    if (!first)
      json += ',';
    first = false;
    append_json_string(json, std::to_string(i));
    json += ':';
    append_json_string(json, book.entries[i].st);
  }
  json += "},\"text\":";
  append_json_string(json, joined);
  json += '}';
  return {"app/data/search/" + book.key + ".json", std::move(json)};
}

} // namespace

std::vector<PackedFile> search_files(const std::vector<Book>& books) {
  // Pointers into `books`, which outlives them; their order fixes the bit numbers.
  std::vector<const Book*> texts;
  for (const Book& book : books) {
    // Inline reference labels are cut out whole by the client; rather than
    // copy that rule, such a text is simply not indexed.
    const bool plain = std::none_of(book.entries.begin(), book.entries.end(),
                                    [](const Entry& e) { return ascii_icontains(e.t, "qx-steph"); });
    if (plain)
      texts.push_back(&book);
  }

  std::vector<PackedFile> files;
  std::map<std::string, std::vector<bool>> grams;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Gathers each sequence once per book. Entries are folded separately, so no sequence spans two
    // of them.
    std::set<std::u32string> seen;
    std::vector<std::u32string> stripped;
    for (const Entry& entry : texts[i]->entries) {
      stripped.push_back(stripped_text(entry.t));
      const std::u32string folded = folded_text(stripped.back());
      // Written as k + 3 <= size because size - 3 would wrap around for texts shorter than three
      // characters.
      for (std::size_t k = 0; k + 3 <= folded.size(); ++k) {
        if (indexable(folded[k]) && indexable(folded[k + 1]) && indexable(folded[k + 2]))
          seen.insert(folded.substr(k, 3));
      }
    }
    files.push_back(search_text_file(*texts[i], stripped));
    for (const std::u32string& gram : seen) {
      std::string key;
      for (char32_t c : gram)
        append_utf8(key, c);
      auto& bits = grams[key];
      // A new sequence gets a false bit for every text here; for a known one the size is already
      // right and nothing changes.
      bits.resize(texts.size());
      bits[i] = true;
    }
  }

  std::string json = "{\"v\":1,\"search\":\"data/search/\",\"texts\":[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i)
      json += ',';
    append_json_string(json, texts[i]->key);
  }
  json += "],\"grams\":{";
  bool first = true;
  for (const auto& [gram, bits] : grams) {
    if (!first)
      json += ',';
    first = false;
    append_json_string(json, gram);
    json += ':';
    append_json_string(json, hex_bitmap(bits));
  }
  json += "}}";
  // The index is finished last but placed first in the result.
  files.insert(files.begin(), PackedFile{"app/data/qx-search-index.json", std::move(json)});
  return files;
}
