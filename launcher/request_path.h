// SPDX-License-Identifier: GPL-3.0-or-later
// Turning a request target into a name inside the served root.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The path of a request target, percent-decoded, without its query. Accepts
// origin form ("/a/b?q") and absolute form ("http://host/a/b"); nothing for
// a malformed percent escape.
std::optional<std::string> target_path(std::string_view target);

// Lexical cleaning of a decoded path: runs of "/" become one, "." elements
// go, ".." removes the element before it and never climbs above the root, a
// trailing "/" goes. The path is taken as rooted whether or not it starts
// with "/", and the result has no leading "/": "" for the root itself. It
// never holds a ".." element, so it cannot leave the root.
std::string clean_path(std::string_view path);
