#include "json.h"

#include "pack_error.h"

#include <algorithm>

namespace {

class JsonParser {
public:
  JsonParser(std::string_view text, const std::string &origin)
      : text_(text), origin_(origin) {}

  JsonValue parse_document() {
    JsonValue value = parse_value(0);
    skip_space();
    if (pos_ != text_.size())
      fail("unexpected text after the JSON value");
    return value;
  }

private:
  static constexpr int max_depth = 256;

  [[noreturn]] void fail(const std::string &message) const {
    int line = 1 + static_cast<int>(
                       std::count(text_.begin(), text_.begin() + pos_, '\n'));
    throw PackError(origin_ + ":" + std::to_string(line) +
                    ": invalid JSON: " + message);
  }

  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  bool take(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word)
      return false;
    pos_ += word.size();
    return true;
  }

  JsonValue parse_value(int depth) {
    if (depth > max_depth)
      fail("nested too deeply");
    skip_space();
    if (pos_ >= text_.size())
      fail("unexpected end");
    JsonValue value;
    char c = text_[pos_];
    if (c == '{') {
      value.kind = JsonValue::Kind::Object;
      ++pos_;
      skip_space();
      if (take("}"))
        return value;
      do {
        skip_space();
        if (pos_ >= text_.size() || text_[pos_] != '"')
          fail("expected a key");
        std::string key = parse_string();
        skip_space();
        if (!take(":"))
          fail("expected ':'");
        value.members.emplace_back(std::move(key), parse_value(depth + 1));
        skip_space();
      } while (take(","));
      if (!take("}"))
        fail("expected ',' or '}'");
    } else if (c == '[') {
      value.kind = JsonValue::Kind::Array;
      ++pos_;
      skip_space();
      if (take("]"))
        return value;
      do {
        value.items.push_back(parse_value(depth + 1));
        skip_space();
      } while (take(","));
      if (!take("]"))
        fail("expected ',' or ']'");
    } else if (c == '"') {
      value.kind = JsonValue::Kind::String;
      value.text = parse_string();
    } else if (take("null")) {
      value.kind = JsonValue::Kind::Null;
    } else if (take("true")) {
      value.kind = JsonValue::Kind::True;
    } else if (take("false")) {
      value.kind = JsonValue::Kind::False;
    } else {
      value.kind = JsonValue::Kind::Number;
      value.text = parse_number();
    }
    return value;
  }

  std::string parse_number() {
    std::size_t start = pos_;
    auto digits = [&] {
      std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
        ++pos_;
      return pos_ > from;
    };
    take("-");
    if (!take("0") && !digits())
      fail("unexpected character");
    if (take(".") && !digits())
      fail("expected digits after '.'");
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (!take("+"))
        take("-");
      if (!digits())
        fail("expected digits in the exponent");
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  unsigned parse_hex4() {
    if (pos_ + 4 > text_.size())
      fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= c - '0';
      else if (c >= 'a' && c <= 'f')
        v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v |= c - 'A' + 10;
      else
        fail("bad \\u escape");
    }
    return v;
  }

  static void append_utf8(std::string &out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string parse_string() {
    ++pos_; // opening quote
    std::string out;
    while (true) {
      if (pos_ >= text_.size())
        fail("unterminated string");
      char c = text_[pos_++];
      if (c == '"')
        return out;
      if (static_cast<unsigned char>(c) < 0x20)
        fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size())
        fail("unterminated string");
      char e = text_[pos_++];
      switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        unsigned cp = parse_hex4();
        if (cp >= 0xD800 && cp < 0xDC00 && take("\\u")) {
          unsigned low = parse_hex4();
          if (low < 0xDC00 || low > 0xDFFF)
            fail("unpaired surrogate");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xD800 && cp < 0xE000) {
          fail("unpaired surrogate");
        }
        append_utf8(out, cp);
        break;
      }
      default:
        fail("bad escape");
      }
    }
  }

  std::string_view text_;
  const std::string &origin_;
  std::size_t pos_ = 0;
};

void write_value(std::string &out, const JsonValue &value) {
  switch (value.kind) {
  case JsonValue::Kind::Null:
    out += "null";
    break;
  case JsonValue::Kind::False:
    out += "false";
    break;
  case JsonValue::Kind::True:
    out += "true";
    break;
  case JsonValue::Kind::Number:
    out += value.text;
    break;
  case JsonValue::Kind::String:
    append_json_string(out, value.text);
    break;
  case JsonValue::Kind::Array:
    out += '[';
    for (std::size_t i = 0; i < value.items.size(); ++i) {
      if (i)
        out += ',';
      write_value(out, value.items[i]);
    }
    out += ']';
    break;
  case JsonValue::Kind::Object:
    out += '{';
    for (std::size_t i = 0; i < value.members.size(); ++i) {
      if (i)
        out += ',';
      append_json_string(out, value.members[i].first);
      out += ':';
      write_value(out, value.members[i].second);
    }
    out += '}';
    break;
  }
}

} // namespace

JsonValue parse_json(std::string_view text, const std::string &origin) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  return JsonParser(text, origin).parse_document();
}

std::string write_compact_json(const JsonValue &value) {
  std::string out;
  write_value(out, value);
  return out;
}

void append_json_string(std::string &out, std::string_view value) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (char c : value) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
      } else {
        out += c;
      }
    }
  }
  out += '"';
}
