// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary request targets and Accept-Encoding values
// through path cleaning and the handler. A cleaned path must stay inside the
// served root, and nothing outside it may ever be answered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "asset_handler.h"
#include "content_type.h"
#include "gunzip.h"
#include "request_path.h"
#include "test_tree.h"

namespace {

void check(bool condition) {
  if (!condition)
    std::abort();
}

const std::string kSecret = "outside the served root";
const TestTree kTree({
    {"app/index.html.gz", gzip("<!doctype html>")},
    {"app/books/x.js.gz", gzip("book")},
    {"app/plain.txt", "plain"},
    {"secret.txt", kSecret},
    {"secret.txt.gz", gzip(kSecret)},
});

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const auto split = input.find('\n');
  const std::string_view target = input.substr(0, split);
  const std::string_view accept_encoding = split == std::string_view::npos
                                               ? std::string_view()
                                               : input.substr(split + 1);

  const std::string cleaned = clean_path(target);
  check(!cleaned.starts_with('/') && !cleaned.ends_with('/'));
  check(cleaned.find("//") == std::string::npos);
  for (std::size_t pos = 0; pos <= cleaned.size();) {
    auto end = cleaned.find('/', pos);
    if (end == std::string::npos)
      end = cleaned.size();
    const std::string_view element =
        std::string_view(cleaned).substr(pos, end - pos);
    check(element != ".." && element != ".");
    pos = end + 1;
  }
  check(clean_path(cleaned) == cleaned);

  static LastActivity last_activity{0};
  static const AssetHandler handler(kTree.tree().subtree("app"),
                                    "Calimere Fennick", last_activity);
  const Response response = handler("GET", target, accept_encoding);
  check(response.status == 200 || response.status == 404 ||
        response.status == 400);
  check(response.body_bytes.find(kSecret) == std::string_view::npos);
  check(gunzip(response.body_bytes).find(kSecret) == std::string::npos);

  gunzip(input);
  sniff_content_type(input);
  content_type_for(target);
  return 0;
}
