#include "request_path.h"

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace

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
  std::string path;
  path.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      path.push_back(raw[i]);
      continue;
    }
    if (i + 2 >= raw.size())
      return std::nullopt;
    const int high = hex_value(raw[i + 1]);
    const int low = hex_value(raw[i + 2]);
    if (high < 0 || low < 0)
      return std::nullopt;
    path.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return path;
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
