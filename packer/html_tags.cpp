// SPDX-License-Identifier: GPL-3.0-or-later
#include "html_tags.h"

#include <algorithm>

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Paths and types in attributes only ever use the few references that the
// skeleton's author might type.
std::string decode_character_references(std::string_view text) {
  static const std::pair<std::string_view, char> references[] = {
      {"&amp;", '&'},   {"&quot;", '"'}, {"&#39;", '\''},
      {"&apos;", '\''}, {"&lt;", '<'},   {"&gt;", '>'},
  };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool matched = false;
    for (const auto &[reference, c] : references) {
      if (text.substr(i, reference.size()) == reference) {
        out += c;
        i += reference.size();
        matched = true;
        break;
      }
    }
    if (!matched)
      out += text[i++];
  }
  return out;
}

} // namespace

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return out;
}

bool has_token(std::string_view list, std::string_view token) {
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && is_space(list[i]))
      ++i;
    std::size_t start = i;
    while (i < list.size() && !is_space(list[i]))
      ++i;
    if (i > start && ascii_lowercase(list.substr(start, i - start)) == token)
      return true;
  }
  return false;
}

std::optional<HtmlStartTag> read_start_tag(std::string_view html,
                                           std::size_t at) {
  if (at + 1 >= html.size() || html[at] != '<' || !is_letter(html[at + 1]))
    return std::nullopt;
  HtmlStartTag tag;
  std::size_t i = at + 1;
  while (i < html.size() && !is_space(html[i]) && html[i] != '>' &&
         html[i] != '/')
    ++i;
  tag.name = ascii_lowercase(html.substr(at + 1, i - at - 1));
  while (true) {
    while (i < html.size() && (is_space(html[i]) || html[i] == '/'))
      ++i;
    if (i >= html.size())
      return std::nullopt;
    if (html[i] == '>') {
      tag.end = i + 1;
      return tag;
    }
    const std::size_t start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '>' &&
           html[i] != '=' &&
           !(html[i] == '/' && i + 1 < html.size() && html[i + 1] == '>'))
      ++i;
    HtmlAttribute attribute;
    attribute.name = ascii_lowercase(html.substr(start, i - start));
    std::size_t after_name = i;
    while (i < html.size() && is_space(html[i]))
      ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i]))
        ++i;
      if (i >= html.size())
        return std::nullopt;
      if (html[i] == '"' || html[i] == '\'') {
        const char quote = html[i];
        const std::size_t close = html.find(quote, i + 1);
        if (close == std::string_view::npos)
          return std::nullopt;
        attribute.value =
            decode_character_references(html.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        const std::size_t value_start = i;
        while (i < html.size() && !is_space(html[i]) && html[i] != '>')
          ++i;
        attribute.value = decode_character_references(
            html.substr(value_start, i - value_start));
      }
    } else {
      i = after_name;
    }
    attribute.source = std::string(html.substr(start, i - start));
    tag.attributes.push_back(std::move(attribute));
  }
}

const HtmlAttribute *find_attribute(const HtmlStartTag &tag,
                                    std::string_view name) {
  for (const auto &attribute : tag.attributes)
    if (attribute.name == name)
      return &attribute;
  return nullptr;
}

std::string
write_start_tag(std::string_view element, const HtmlStartTag &tag,
                const std::vector<std::string_view> &dropped,
                const std::vector<std::pair<std::string, std::string>> &added) {
  std::string out(1, '<');
  out += element;
  for (const auto &attribute : tag.attributes) {
    if (std::find(dropped.begin(), dropped.end(), attribute.name) !=
        dropped.end())
      continue;
    out += ' ';
    out += attribute.source;
  }
  for (const auto &[name, value] : added) {
    out += ' ' + name + "=\"";
    for (char c : value) {
      if (c == '&')
        out += "&amp;";
      else if (c == '"')
        out += "&quot;";
      else
        out += c;
    }
    out += '"';
  }
  out += '>';
  return out;
}

std::size_t find_end_tag(std::string_view html, std::size_t from,
                         std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos;
       at = html.find("</", at + 2)) {
    if (ascii_lowercase(html.substr(at + 2, name.size())) == name)
      return at;
  }
  return std::string_view::npos;
}
