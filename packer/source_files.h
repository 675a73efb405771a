// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the files the library and the collection name, and turning local
// pictures and fonts into data URIs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Directories a referenced file may live in; a reference that leaves them
// (through "..", an absolute path or a symlink) is refused.
using AllowedRoots = std::vector<std::filesystem::path>;

std::string read_source_file(const std::filesystem::path &file);

// Every file read (read_source_file) or named (resolve_reference) so far,
// absolute and in order: what the build must watch to know when to pack
// again.
std::vector<std::filesystem::path> input_files();

// True when the reference is a path on disk rather than a URL, a fragment or
// an inline data URI.
bool is_local_reference(std::string_view reference);

// Resolves a reference written in `referring_file` to the file it names;
// fails with a message that starts with `location` ("file" or "file:line")
// when the file is missing or outside the allowed roots.
std::filesystem::path
resolve_reference(const std::filesystem::path &referring_file,
                  std::string_view reference, const AllowedRoots &roots,
                  const std::string &location);

// The MIME type the browser needs for an embedded picture or font, or an
// empty string for any other kind of file.
std::string media_type_for(const std::filesystem::path &file);

std::string base64_encode(std::string_view bytes);

// "data:<type>;base64,..." for a picture or font; other file types are errors.
std::string data_uri_for(const std::filesystem::path &file,
                         const std::filesystem::path &referring_file);
