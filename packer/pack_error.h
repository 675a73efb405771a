// SPDX-License-Identifier: GPL-3.0-or-later
// Every problem the packer finds in its inputs is fatal: a half-packed library
// must never reach the executable, so errors carry the file (and line) to fix.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

class PackError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

inline PackError pack_error_at(const std::filesystem::path &file, int line,
                               const std::string &message) {
  return PackError(file.generic_string() + ":" + std::to_string(line) + ": " +
                   message);
}

inline PackError pack_error_in(const std::filesystem::path &file,
                               const std::string &message) {
  return PackError(file.generic_string() + ": " + message);
}
