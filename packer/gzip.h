// SPDX-License-Identifier: GPL-3.0-or-later
// gzip (RFC 1952) with libdeflate. The header carries no file name and no
// time, so the same bytes at the same level always give the same bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// libdeflate's levels: 1 is the fastest, 12 the smallest (release builds).
constexpr int fastest_level = 1;
constexpr int strongest_level = 12;

std::string gzip_compress(std::string_view bytes, int level);

// The bytes a gzip stream holds, or nothing when it is damaged.
std::optional<std::string> gzip_decompress(std::string_view gzip);
