// SPDX-License-Identifier: GPL-3.0-or-later
#include "request_path.h"

#include "text_encoding.h"

std::optional<std::string> target_path(std::string_view target) {
  std::string_view raw = target.substr(0, target.find('?'));
  if (!raw.starts_with('/')) {
    // Absolute form: the path starts after the authority.
    if (const auto scheme_end = raw.find("://");
        scheme_end != std::string_view::npos) {
      const auto path_start = raw.find('/', scheme_end + 3);
      raw = path_start == std::string_view::npos ? std::string_view("/")
                                                 : raw.substr(path_start);
    }
  }
  return percent_decode(raw, MalformedEscape::Reject);
}

std::string clean_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos)
      end = path.size();
    const std::string_view element = path.substr(pos, end - pos);
    pos = end + 1;
    if (element.empty() || element == ".")
      continue;
    if (element == "..") {
      const auto cut = out.rfind('/');
      out.resize(cut == std::string::npos ? 0 : cut);
      continue;
    }
    if (!out.empty())
      out.push_back('/');
    out.append(element);
  }
  return out;
}
