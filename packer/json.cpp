// SPDX-License-Identifier: GPL-3.0-or-later
#include "json.h"

#include "pack_error.h"

#include <algorithm>

namespace {

// Deeper data is refused: walking and writing it recurses.
constexpr int max_depth = 256;

int line_at(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(
                 text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// nlohmann's message without its "[json.exception…] parse error at …: "
// prefix, since the origin and line are given in front of it.
std::string reason(const nlohmann::json::parse_error &error) {
  const std::string message = error.what();
  const std::size_t colon = message.find(": ");
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

} // namespace

Json parse_json(std::string_view text, const std::string &origin) {
  const auto limit_depth = [&](int depth, Json::parse_event_t, Json &) {
    if (depth > max_depth)
      throw PackError(origin + ": invalid JSON: nested too deeply");
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), limit_depth);
  } catch (const nlohmann::json::parse_error &error) {
    // `byte` counts from 1, at the character that could not be read.
    throw PackError(origin + ":" +
                    std::to_string(line_at(text, error.byte - 1)) +
                    ": invalid JSON: " + reason(error));
  }
}

std::string write_compact_json(const Json &value, const std::string &origin) {
  try {
    return value.dump();
  } catch (const nlohmann::json::type_error &) {
    throw PackError(origin + ": holds a string that is not valid UTF-8");
  }
}

void append_json_string(std::string &out, std::string_view value) {
  out += Json(value).dump(-1, ' ', /*ensure_ascii=*/true);
}
