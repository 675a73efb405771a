// SPDX-License-Identifier: GPL-3.0-or-later
// Showing the library in the user's default browser.
#pragma once

#include <string>

// Starts the system's URL opener on `url` and does not wait for it. Failures
// are silent: there is no one to tell.
void open_browser(const std::string &url);
