// SPDX-License-Identifier: GPL-3.0-or-later
#include "document.h"

#include "html_tags.h"
#include "json.h"
#include "pack_error.h"
#include "style_sheet.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

bool is_json_type(std::string_view type) {
  const std::string lower = ascii_lowercase(type);
  return lower == "application/json" || lower.ends_with("+json") ||
         lower == "importmap";
}

bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  });
}

std::string_view trim_trailing_space(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' ||
                           text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// A string that names a picture or font next to the data file.
bool names_embeddable_file(const std::string &value) {
  return is_local_reference(value) &&
         value.find_first_of("\n\r\t") == std::string::npos &&
         !media_type_for(fs::path(value.substr(0, value.find_first_of("?#"))))
              .empty();
}

void embed_named_files(Json &value, const fs::path &json_file,
                       const AllowedRoots &roots) {
  if (value.is_string()) {
    const std::string &text = value.get_ref<const std::string &>();
    if (names_embeddable_file(text)) {
      const fs::path file =
          resolve_reference(json_file, text, roots, json_file.generic_string());
      value = data_uri_for(file, json_file);
    }
  } else if (value.is_structured()) {
    for (auto &item : value)
      embed_named_files(item, json_file, roots);
  }
}

class DocumentAssembler {
public:
  DocumentAssembler(fs::path skeleton, const AllowedRoots &roots,
                    const DrawnHome &drawn)
      : skeleton_(std::move(skeleton)), roots_(roots), drawn_(drawn) {}

  std::string assemble(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    std::size_t i = 0;
    while (i < html.size()) {
      const std::size_t open = html.find('<', i);
      if (open == std::string::npos) {
        out.append(html, i);
        break;
      }
      out.append(html, i, open - i);
      i = open;
      if (html.compare(i, 4, "<!--") == 0) {
        const std::size_t close = html.find("-->", i + 4);
        const std::size_t end =
            close == std::string::npos ? html.size() : close + 3;
        out.append(html, i, end - i);
        i = end;
        continue;
      }
      if (html.compare(i, 7, "</head>") == 0)
        for (const auto &element : drawn_.head)
          out += element;
      const auto tag = read_start_tag(html, i);
      if (!tag) {
        out += html[i++];
        continue;
      }
      if (const DrawnElement *element = drawn_element(*tag)) {
        out += drawn_start_tag(*tag, *element);
        i = tag->end;
        if (element->content) {
          if (!html.substr(i).starts_with("</" + tag->name + ">"))
            fail(html, i, "the element drawn at pack time must be empty");
          out += *element->content;
        }
        continue;
      }
      if (tag->name == "script" || tag->name == "style") {
        const std::size_t body_end = find_end_tag(html, tag->end, tag->name);
        if (body_end == std::string::npos)
          fail(html, i, "<" + tag->name + "> is never closed");
        const std::size_t close_end = html.find('>', body_end);
        if (close_end == std::string::npos)
          fail(html, i, "<" + tag->name + "> is never closed");
        const std::string_view body =
            std::string_view(html).substr(tag->end, body_end - tag->end);
        if (tag->name == "script")
          out += inline_script(html, i, *tag, body);
        else
          out += write_start_tag("style", *tag, {}) +
                 escape_style_text(
                     embed_style_sheet_urls(body, skeleton_, roots_)) +
                 "</style>";
        i = close_end + 1;
        continue;
      }
      if (tag->name == "link")
        out += rewrite_link(html, i, *tag);
      else if (tag->name == "img")
        out += embed_attribute(html, i, *tag, "src");
      else
        out.append(html, i, tag->end - i);
      i = tag->end;
    }
    return out;
  }

private:
  [[noreturn]] void fail(std::string_view html, std::size_t at,
                         const std::string &message) const {
    throw pack_error_at(
        skeleton_,
        1 + static_cast<int>(std::count(html.begin(), html.begin() + at, '\n')),
        message);
  }

  std::string location(std::string_view html, std::size_t at) const {
    return skeleton_.generic_string() + ":" +
           std::to_string(1 +
                          std::count(html.begin(), html.begin() + at, '\n'));
  }

  // The file an include line names; the document must not reach the network.
  fs::path included_file(std::string_view html, std::size_t at,
                         const std::string &reference) {
    if (!is_local_reference(reference))
      fail(html, at,
           "includes " + reference + ", which is not a file of the library");
    return resolve_reference(skeleton_, reference, roots_, location(html, at));
  }

  std::string inline_script(std::string_view html, std::size_t at,
                            const HtmlStartTag &tag, std::string_view body) {
    const HtmlAttribute *src = find_attribute(tag, "src");
    const HtmlAttribute *type = find_attribute(tag, "type");
    const bool json = type && is_json_type(type->value);
    const bool embed = find_attribute(tag, "data-embed") != nullptr;
    if (!src && !embed)
      return std::string(html.substr(at, body.data() - html.data() - at)) +
             std::string(body) + "</script>";
    if (src && !is_blank(body))
      fail(html, at, "a <script src> must be empty");
    if (embed && !json)
      fail(html, at, "data-embed belongs on a JSON data block");
    fs::path file = skeleton_;
    std::string text(body);
    if (src) {
      file = included_file(html, at, src->value);
      text = std::string(trim_trailing_space(read_source_file(file)));
    }
    if (json) {
      Json data = parse_json(text, file.generic_string());
      if (embed) {
        embed_named_files(data, file, roots_);
        text = write_compact_json(data, file.generic_string());
      }
    }
    return write_start_tag("script", tag, {"src", "data-embed"}) +
           escape_script_text(text, json) + "</script>";
  }

  std::string rewrite_link(std::string_view html, std::size_t at,
                           const HtmlStartTag &tag) {
    const HtmlAttribute *rel = find_attribute(tag, "rel");
    const HtmlAttribute *href = find_attribute(tag, "href");
    if (rel && href && has_token(rel->value, "stylesheet")) {
      const fs::path file = included_file(html, at, href->value);
      const std::string css =
          embed_style_sheet_urls(read_source_file(file), file, roots_);
      return write_start_tag("style", tag, {"rel", "href", "type"}) +
             escape_style_text(trim_trailing_space(css)) + "</style>";
    }
    if (rel && (has_token(rel->value, "icon") ||
                has_token(rel->value, "apple-touch-icon")))
      return embed_attribute(html, at, tag, "href");
    return std::string(html.substr(at, tag.end - at));
  }

  std::string embed_attribute(std::string_view html, std::size_t at,
                              const HtmlStartTag &tag, std::string_view name) {
    const HtmlAttribute *attribute = find_attribute(tag, name);
    if (!attribute || !is_local_reference(attribute->value))
      return std::string(html.substr(at, tag.end - at));
    const fs::path file = resolve_reference(skeleton_, attribute->value, roots_,
                                            location(html, at));
    // Keep the attribute where it stood: rewrite the tag with its value
    // replaced.
    HtmlStartTag rewritten = tag;
    for (auto &a : rewritten.attributes)
      if (a.name == name)
        a.source =
            std::string(name) + "=\"" + data_uri_for(file, skeleton_) + "\"";
    return write_start_tag(tag.name, rewritten, {});
  }

  const DrawnElement *drawn_element(const HtmlStartTag &tag) const {
    const HtmlAttribute *id = find_attribute(tag, "id");
    const auto found = drawn_.elements.find(tag.name == "body" ? "body"
                                            : id               ? id->value
                                                               : "");
    return found == drawn_.elements.end() ? nullptr : &found->second;
  }

  // The tag with the drawn attributes: unchanged ones as written, the others
  // after them.
  static std::string drawn_start_tag(const HtmlStartTag &tag,
                                     const DrawnElement &element) {
    std::vector<std::string_view> dropped;
    for (const auto &attribute : tag.attributes) {
      const auto same = std::find_if(
          element.attributes.begin(), element.attributes.end(),
          [&](const auto &a) {
            return a.first == attribute.name && a.second == attribute.value;
          });
      if (same == element.attributes.end())
        dropped.push_back(attribute.name);
    }
    std::vector<std::pair<std::string, std::string>> added;
    for (const auto &[name, value] : element.attributes) {
      const HtmlAttribute *now = find_attribute(tag, name);
      if (!now || now->value != value)
        added.emplace_back(name, value);
    }
    return write_start_tag(tag.name, tag, dropped, added);
  }

  static std::string escape_style_text(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    for (std::size_t i = 0; i < css.size(); ++i) {
      if (css[i] == '<' && i + 1 < css.size() && css[i + 1] == '/' &&
          ascii_lowercase(css.substr(i + 2, 5)) == "style") {
        out += "<\\/";
        ++i;
      } else {
        out += css[i];
      }
    }
    return out;
  }

  fs::path skeleton_;
  const AllowedRoots &roots_;
  const DrawnHome &drawn_;
};

} // namespace

std::string escape_script_text(std::string_view text, bool is_json) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<' && text.substr(i, 4) == "<!--") {
      out += is_json ? "\\u003c" : "<\\";
      continue;
    }
    if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/' &&
        ascii_lowercase(text.substr(i + 2, 6)) == "script") {
      out += "<\\/";
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

DrawnHome read_drawn_home(const fs::path &file) {
  const Json data = parse_json(read_source_file(file), file.generic_string());
  DrawnHome drawn;
  try {
    for (const auto &[name, element] : data.at("elements").items()) {
      DrawnElement &out = drawn.elements[name];
      for (const auto &[attribute, value] : element.at("attributes").items())
        out.attributes.emplace_back(attribute, value.get<std::string>());
      if (element.contains("html"))
        out.content = element.at("html").get<std::string>();
    }
    for (const auto &element : data.at("head"))
      drawn.head.push_back(element.get<std::string>());
  } catch (const Json::exception &e) {
    throw pack_error_in(file, std::string("not a drawn home: ") + e.what());
  }
  return drawn;
}

std::string assemble_document(const fs::path &skeleton,
                              const AllowedRoots &roots,
                              const DrawnHome &drawn) {
  return assemble_document(read_source_file(skeleton), skeleton, roots, drawn);
}

std::string assemble_document(std::string_view html, const fs::path &skeleton,
                              const AllowedRoots &roots,
                              const DrawnHome &drawn) {
  return DocumentAssembler(skeleton, roots, drawn).assemble(html);
}

std::string embedded_json_file(const fs::path &file,
                               const AllowedRoots &roots) {
  Json data = parse_json(trim_trailing_space(read_source_file(file)),
                         file.generic_string());
  embed_named_files(data, file, roots);
  return write_compact_json(data, file.generic_string());
}
