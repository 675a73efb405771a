// SPDX-License-Identifier: GPL-3.0-or-later
#include "book.h"

#include "json.h"
#include "pack_error.h"
#include "text_encoding.h"
#include "webp_size.h"

#include <cmark.h>

#include <algorithm>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

using NodeTree = std::unique_ptr<cmark_node, decltype(&cmark_node_free)>;

enum class Block { Paragraph, Heading };

const char *node_kind_name(cmark_node *node) {
  switch (cmark_node_get_type(node)) {
  case CMARK_NODE_LIST:
    return "a list";
  case CMARK_NODE_ITEM:
    return "a list item";
  case CMARK_NODE_CODE_BLOCK:
    return "a code block";
  case CMARK_NODE_HTML_BLOCK:
    return "raw HTML";
  case CMARK_NODE_THEMATIC_BREAK:
    return "a thematic break";
  case CMARK_NODE_CODE:
    return "inline code";
  case CMARK_NODE_HTML_INLINE:
    return "raw HTML";
  case CMARK_NODE_STRONG:
    return "strong emphasis";
  case CMARK_NODE_LINK:
    return "a link";
  default:
    return "an unsupported construct";
  }
}

void append_escaped(std::string &out, std::string_view text,
                    bool in_attribute) {
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      if (in_attribute) {
        out += "&quot;";
        break;
      }
      [[fallthrough]];
    default:
      out += c;
    }
  }
}

// The first line of the source at which UTF-8 is broken, or 0.
int first_invalid_utf8_line(std::string_view text) {
  const std::size_t valid = scan_utf8(text).valid_length;
  if (valid == text.size())
    return 0;
  return 1 + static_cast<int>(std::count(
                 text.begin(), text.begin() + static_cast<long>(valid), '\n'));
}

class WorkReader {
public:
  WorkReader(fs::path source, const AllowedRoots &roots)
      : source_(std::move(source)), roots_(roots) {}

  void read_blocks(cmark_node *container, Book &book) {
    book_ = &book;
    for (cmark_node *block = cmark_node_first_child(container); block;
         block = cmark_node_next(block)) {
      switch (cmark_node_get_type(block)) {
      case CMARK_NODE_PARAGRAPH:
        read_paragraph(block, book);
        break;
      case CMARK_NODE_HEADING:
        read_heading(block, book);
        break;
      case CMARK_NODE_BLOCK_QUOTE:
        read_blocks(block, book);
        break;
      default:
        fail(block, std::string(node_kind_name(block)) +
                        " is not allowed in a work source");
      }
    }
  }

private:
  std::string location(cmark_node *node) const {
    int line = 0;
    for (cmark_node *at = node; at && line == 0; at = cmark_node_parent(at))
      line = cmark_node_get_start_line(at);
    return source_.generic_string() + ":" + std::to_string(line);
  }

  [[noreturn]] void fail(cmark_node *node, const std::string &message) const {
    throw PackError(location(node) + ": " + message);
  }

  // "{#IV} ", "{^12} " or "{.dedication} " at the very start of a block: the
  // marker's kind ('#', '^' or '.') and label, removed from the block's first
  // text node.
  std::pair<char, std::string> take_marker(cmark_node *block) {
    cmark_node *first = cmark_node_first_child(block);
    if (!first || cmark_node_get_type(first) != CMARK_NODE_TEXT)
      return {0, {}};
    std::string_view text = cmark_node_get_literal(first);
    if (text.size() < 2 || text[0] != '{' ||
        (text[1] != '#' && text[1] != '^' && text[1] != '.'))
      return {0, {}};
    const char kind = text[1];
    const auto close = text.find('}');
    if (close == std::string_view::npos)
      fail(block, "unclosed label marker");
    std::string label(text.substr(2, close - 2));
    if (label.empty() || label.find_first_of(" \t{") != std::string::npos)
      fail(block, "a label marker holds one word: {" +
                      std::string(text.substr(1, close)));
    if (close + 1 >= text.size() || text[close + 1] != ' ') {
      if (close + 1 >= text.size() && !cmark_node_next(first))
        fail(block, "a label marker must be followed by text");
      fail(block, "a label marker must be followed by one space");
    }
    const std::string rest(text.substr(close + 2));
    if (rest.empty() && !cmark_node_next(first))
      fail(block, "a label marker must be followed by text");
    cmark_node_set_literal(first, rest.c_str());
    return {kind, label};
  }

  void read_paragraph(cmark_node *block, Book &book) {
    auto [marker, label] = take_marker(block);
    std::string html;
    render_inlines(block, Block::Paragraph, html);
    if (html.empty())
      fail(block, "empty paragraph");
    if (marker == '^')
      book.footnotes.push_back({label, std::move(html)});
    else if (marker == '.')
      book.entries.push_back(
          {"N", std::move(html), "", paragraph_kind(block, label)});
    else
      book.entries.push_back(
          {"N", std::move(html), marker == '#' ? label : "", ""});
  }

  // How a paragraph of the front matter is set: "{.dedication}" or
  // "{.epigraph}"; any other word is a mistake of the importer.
  std::string paragraph_kind(cmark_node *block,
                             const std::string &label) const {
    if (label != "dedication" && label != "epigraph")
      fail(block,
           "a paragraph is a dedication or an epigraph, not \"" + label + "\"");
    return label;
  }

  void read_heading(cmark_node *block, Book &book) {
    auto [marker, label] = take_marker(block);
    if (marker == '^')
      fail(block, "a heading cannot be a footnote");
    if (marker == '.')
      fail(block, "a heading cannot be a dedication or an epigraph");
    std::string html;
    render_inlines(block, Block::Heading, html);
    if (html.empty())
      fail(block, "empty heading");
    book.entries.push_back({"HDR", std::move(html), label, ""});
  }

  void render_inlines(cmark_node *parent, Block block, std::string &out) {
    for (cmark_node *node = cmark_node_first_child(parent); node;
         node = cmark_node_next(node)) {
      switch (cmark_node_get_type(node)) {
      case CMARK_NODE_TEXT:
        append_escaped(out, cmark_node_get_literal(node), false);
        break;
      case CMARK_NODE_SOFTBREAK:
        out += ' ';
        break;
      case CMARK_NODE_LINEBREAK:
        if (block == Block::Heading)
          fail(node, "a heading cannot hold a line break");
        out += "<br>";
        break;
      case CMARK_NODE_EMPH:
        out += "<i>";
        render_inlines(node, block, out);
        out += "</i>";
        break;
      case CMARK_NODE_IMAGE:
        if (block == Block::Heading)
          fail(node, "a heading cannot hold a picture");
        render_figure(node, out);
        break;
      default:
        fail(node, std::string(node_kind_name(node)) +
                       " is not allowed in a work source");
      }
    }
  }

  static void append_plain_text(cmark_node *parent, std::string &out) {
    for (cmark_node *node = cmark_node_first_child(parent); node;
         node = cmark_node_next(node)) {
      switch (cmark_node_get_type(node)) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
        out += cmark_node_get_literal(node);
        break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
        out += ' ';
        break;
      default:
        append_plain_text(node, out);
      }
    }
  }

  void render_figure(cmark_node *image, std::string &out) {
    const std::string url = cmark_node_get_url(image);
    if (!is_local_reference(url))
      fail(image, "a picture must be a file of the collection: " + url);
    const fs::path file =
        resolve_reference(source_, url, roots_, location(image));
    if (media_type_for(file) != "image/webp")
      fail(image, "a picture must be WebP: " + url);
    const std::string bytes = read_source_file(file);
    const auto size = webp_size(bytes);
    if (!size)
      fail(image, "not a readable WebP picture: " + url);
    std::string alt;
    append_plain_text(image, alt);
    out += "<img class=\"qx-fig\" alt=\"";
    append_escaped(out, alt, true);
    out +=
        "\" width=\"" + std::to_string(size->width) + "\" height=\"" +
        std::to_string(size->height) +
        "\" style=\"display:block;margin:1.2em auto;max-width:100%;height:auto;"
        "background:#fff\" loading=\"lazy\" decoding=\"async\" src=\"" +
        figure_url(file, bytes) + "\">";
  }

  // The URL of a picture's own file in the tree ("figures/<key>.<n>.webp",
  // numbered in order of first use), added to the book's figures once.
  std::string figure_url(const fs::path &file, const std::string &bytes) {
    const auto known = figure_names_.find(file);
    if (known != figure_names_.end())
      return known->second;
    const std::string url = "figures/" + book_->key + "." +
                            std::to_string(book_->figures.size() + 1) + ".webp";
    book_->figures.push_back({"app/" + url, bytes});
    figure_names_.emplace(file, url);
    return url;
  }

  fs::path source_;
  const AllowedRoots &roots_;
  Book *book_ = nullptr;
  std::map<fs::path, std::string> figure_names_;
};

void append_entry(std::string &out, const Entry &entry) {
  out += "{\"sp\": ";
  append_json_string(out, entry.sp);
  out += ", \"t\": ";
  append_json_string(out, entry.t);
  if (!entry.st.empty()) {
    out += ", \"st\": ";
    append_json_string(out, entry.st);
  }
  if (!entry.kind.empty()) {
    out += ", \"kind\": ";
    append_json_string(out, entry.kind);
  }
  out += '}';
}

void append_footnote(std::string &out, const Footnote &footnote) {
  out += "{\"n\": ";
  append_json_string(out, footnote.n);
  out += ", \"t\": ";
  append_json_string(out, footnote.t);
  out += '}';
}

template <typename Record, typename Append>
void append_list(std::string &out, const std::vector<Record> &records,
                 Append append) {
  out += '[';
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i)
      out += ", ";
    append(out, records[i]);
  }
  out += ']';
}

} // namespace

bool is_valid_work_key(const std::string &key) {
  bool word_start = true;
  for (char c : key) {
    if (c == '-') {
      if (word_start)
        return false;
      word_start = true;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word_start = false;
    } else {
      return false;
    }
  }
  return !word_start;
}

Book read_work_source(const fs::path &source, const AllowedRoots &roots) {
  Book book;
  book.key = source.stem().string();
  if (source.extension() != ".md" || !is_valid_work_key(book.key))
    throw pack_error_in(source,
                        "a work source is named <key>.md, the key being "
                        "lowercase letters and digits in words joined by '-'");
  std::string text = read_source_file(source);
  if (text.starts_with("\xEF\xBB\xBF"))
    text.erase(0, 3);
  if (int line = first_invalid_utf8_line(text))
    throw pack_error_at(source, line, "not valid UTF-8");
  NodeTree document(
      cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT),
      &cmark_node_free);
  if (!document)
    throw pack_error_in(source, "cannot be parsed");
  WorkReader(source, roots).read_blocks(document.get(), book);
  if (book.entries.empty())
    throw pack_error_in(source, "holds no text");
  return book;
}

std::string book_file_text(const Book &book) {
  std::string out = "(function(){if(!window.__tolvar_register_book)return;"
                    "window.__tolvar_register_book(";
  append_json_string(out, book.key);
  out += ',';
  append_list(out, book.entries, append_entry);
  out += ',';
  append_list(out, book.footnotes, append_footnote);
  out += ");})();";
  return out;
}
