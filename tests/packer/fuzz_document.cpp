// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary skeleton text through the document assembler,
// with the fixture library and collection to include from. It must either
// assemble or fail with a PackError, and never embed a file from outside the
// library and the collection (the fixtures' webp/ folder lies outside both).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document.h"
#include "pack_error.h"
#include "test_support.h"

namespace {

const std::filesystem::path kSkeleton = fixtures / "library/shell/index.html";
const AllowedRoots kRoots{fixtures / "library", fixtures / "content"};
const std::string kOutside =
    base64_encode(read_bytes(fixtures / "webp/lossy-5x4.webp"));

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const std::string_view html(reinterpret_cast<const char *>(data), size);
  try {
    const std::string document = assemble_document(html, kSkeleton, kRoots);
    if (document.find(kOutside) != std::string::npos &&
        html.find(kOutside) == std::string_view::npos)
      std::abort();
  } catch (const PackError &) {
  }
  return 0;
}
