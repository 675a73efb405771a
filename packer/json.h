// A small JSON model for the collection's data blocks: objects keep their key
// order and numbers keep their written form, so a rewritten block differs
// from its source only where the packer meant to change it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
  enum class Kind { Null, False, True, Number, String, Array, Object };
  Kind kind = Kind::Null;
  std::string text; // a string's value, or a number as written
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;
};

// Throws PackError naming `origin` and the line of the first fault.
JsonValue parse_json(std::string_view text, const std::string &origin);

// Without any whitespace between tokens.
std::string write_compact_json(const JsonValue &value);

// Appends `value` as a JSON string. Only what JSON requires is escaped
// (quote, backslash, control characters); other characters stay as UTF-8.
void append_json_string(std::string &out, std::string_view value);
