// SPDX-License-Identifier: GPL-3.0-or-later
#include "source_files.h"

#include "pack_error.h"
#include "text_encoding.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::mutex inputs_lock;
std::set<fs::path> inputs_so_far;

void note_input(const fs::path &file) {
  std::lock_guard lock(inputs_lock);
  inputs_so_far.insert(fs::absolute(file).lexically_normal());
}

} // namespace

std::vector<fs::path> input_files() {
  std::lock_guard lock(inputs_lock);
  return {inputs_so_far.begin(), inputs_so_far.end()};
}

std::string read_source_file(const fs::path &file) {
  note_input(file);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    throw pack_error_in(file, "missing file");
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw pack_error_in(file, "cannot be read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool is_local_reference(std::string_view reference) {
  if (reference.empty() || reference.front() == '#' || reference.front() == '/')
    return false;
  // A scheme ("data:", "https:", "about:") ends at the first ':' before any
  // '/'.
  auto colon = reference.find(':');
  auto slash = reference.find('/');
  return colon == std::string_view::npos ||
         (slash != std::string_view::npos && slash < colon);
}

namespace {

// A URL path: the query and fragment name no file, and %XX stands for a byte.
std::string url_path_to_file_name(std::string_view reference) {
  return *percent_decode(reference.substr(0, reference.find_first_of("?#")),
                         MalformedEscape::KeepAsWritten);
}

bool is_within(const fs::path &file, const fs::path &root) {
  auto [root_end, file_it] =
      std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return root_end == root.end();
}

} // namespace

fs::path resolve_reference(const fs::path &referring_file,
                           std::string_view reference,
                           const AllowedRoots &roots,
                           const std::string &location) {
  const std::string name = url_path_to_file_name(reference);
  const fs::path target = referring_file.parent_path() / fs::path(name);
  std::error_code ec;
  if (name.empty() || !fs::is_regular_file(target, ec))
    throw PackError(location + ": missing file " + std::string(reference) +
                    " (" + target.lexically_normal().generic_string() + ")");
  note_input(target);
  const fs::path real = fs::weakly_canonical(target);
  bool allowed =
      std::any_of(roots.begin(), roots.end(), [&](const fs::path &root) {
        return is_within(real, fs::weakly_canonical(root));
      });
  if (!allowed)
    throw PackError(location + ": " + std::string(reference) +
                    " is outside the library and the collection");
  return real;
}

std::string media_type_for(const fs::path &file) {
  std::string extension = file.extension().string();
  std::transform(
      extension.begin(), extension.end(), extension.begin(),
      [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const std::array<std::pair<std::string_view, std::string_view>, 9>
      types{{
          {".webp", "image/webp"},
          {".jpg", "image/jpeg"},
          {".jpeg", "image/jpeg"},
          {".png", "image/png"},
          {".gif", "image/gif"},
          {".svg", "image/svg+xml"},
          {".ico", "image/x-icon"},
          {".woff2", "font/woff2"},
          {".woff", "font/woff"},
      }};
  for (const auto &[known, type] : types)
    if (extension == known)
      return std::string(type);
  return {};
}

std::string base64_encode(std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                 static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    out += alphabet[v >> 6 & 63];
    out += alphabet[v & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size())
      v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    out += i + 1 < bytes.size() ? alphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::string data_uri_for(const fs::path &file, const fs::path &referring_file) {
  const std::string type = media_type_for(file);
  if (type.empty())
    throw pack_error_in(referring_file,
                        "cannot embed " + file.generic_string() +
                            ": not a picture or font (webp, jpeg, png, gif, "
                            "svg, ico, woff2, woff)");
  return "data:" + type + ";base64," + base64_encode(read_source_file(file));
}
