// SPDX-License-Identifier: GPL-3.0-or-later
// Decompression of stored gzip files for clients that do not accept gzip,
// piece by piece, so no request ever holds a whole decompressed file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Receives the decompressed bytes in order, a bounded piece at a time; false
// stops the decompression.
using GunzipSink = std::function<bool(std::string_view piece)>;

// Decompresses a complete gzip stream, every member of it, into `sink`. False
// on any error (bad header, corrupt or truncated data, trailing bytes that
// are not a member) and when the sink stopped it; the pieces given before the
// error have gone out all the same.
bool gunzip_each(std::string_view compressed, const GunzipSink &sink);

// The decompressed size of a complete, valid gzip stream; nothing when it
// would not decompress. Memory stays bounded whatever the size.
std::optional<std::uint64_t> gunzip_size(std::string_view compressed);

// The whole decompressed bytes; on any error the input comes back unchanged.
std::string gunzip(std::string_view compressed);
