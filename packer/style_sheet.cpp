// SPDX-License-Identifier: GPL-3.0-or-later
#include "style_sheet.h"

#include "html_tags.h"
#include "pack_error.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

int line_at(std::string_view text, std::size_t pos) {
  return 1 +
         static_cast<int>(std::count(text.begin(), text.begin() + pos, '\n'));
}

bool is_css_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

} // namespace

std::string font_url(const fs::path &file, const fs::path &css_file) {
  if (file.parent_path().filename() != "fonts")
    throw pack_error_in(css_file, "the font " + file.generic_string() +
                                      " is not in content/fonts/, the folder "
                                      "the packed tree serves fonts from");
  return "/fonts/" + file.filename().string();
}

std::string embed_style_sheet_urls(std::string_view css,
                                   const fs::path &css_file,
                                   const AllowedRoots &roots) {
  std::string out;
  out.reserve(css.size());
  std::size_t i = 0;
  while (i < css.size()) {
    if (css.substr(i, 2) == "/*") {
      const std::size_t close = css.find("*/", i + 2);
      const std::size_t end =
          close == std::string_view::npos ? css.size() : close + 2;
      out.append(css.substr(i, end - i));
      i = end;
      continue;
    }
    if (css[i] == '"' || css[i] == '\'') {
      // A quoted string outside url(): copy it whole, escapes included.
      const char quote = css[i];
      std::size_t j = i + 1;
      while (j < css.size() && css[j] != quote && css[j] != '\n')
        j += css[j] == '\\' ? 2 : 1;
      j = std::min(j + 1, css.size());
      out.append(css.substr(i, j - i));
      i = j;
      continue;
    }
    if (ascii_lowercase(css.substr(i, 4)) != "url(" ||
        (i > 0 && (std::isalnum(static_cast<unsigned char>(css[i - 1])) ||
                   css[i - 1] == '-'))) {
      out += css[i++];
      continue;
    }
    std::size_t j = i + 4;
    while (j < css.size() && is_css_space(css[j]))
      ++j;
    std::string reference;
    if (j < css.size() && (css[j] == '"' || css[j] == '\'')) {
      const char quote = css[j];
      const std::size_t close = css.find(quote, j + 1);
      if (close == std::string_view::npos)
        throw pack_error_at(css_file, line_at(css, i), "unclosed url(");
      reference = css.substr(j + 1, close - j - 1);
      j = close + 1;
      while (j < css.size() && is_css_space(css[j]))
        ++j;
    } else {
      const std::size_t start = j;
      while (j < css.size() && css[j] != ')' && !is_css_space(css[j]))
        ++j;
      reference = css.substr(start, j - start);
      while (j < css.size() && is_css_space(css[j]))
        ++j;
    }
    if (j >= css.size() || css[j] != ')')
      throw pack_error_at(css_file, line_at(css, i), "unclosed url(");
    ++j;
    if (is_local_reference(reference)) {
      const std::string location =
          css_file.generic_string() + ":" + std::to_string(line_at(css, i));
      const fs::path file =
          resolve_reference(css_file, reference, roots, location);
      const bool font = media_type_for(file).rfind("font/", 0) == 0;
      out += "url(\"" +
             (font ? font_url(file, css_file) : data_uri_for(file, css_file)) +
             "\")";
    } else {
      out.append(css.substr(i, j - i));
    }
    i = j;
  }
  return out;
}
