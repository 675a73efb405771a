// SPDX-License-Identifier: GPL-3.0-or-later
// Calimere Fennick: makes sure one local server for the library runs on the
// loopback port, opens the browser on it, and ends after three idle hours.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "asset_handler.h"
#include "asset_tree.h"
#include "http_server.h"
#include "idle_watchdog.h"
#include "instance_probe.h"
#include "open_browser.h"

namespace {

constexpr unsigned short kPort = 18524;
constexpr auto kProbeLimit = std::chrono::milliseconds(800);
constexpr auto kBrowserDelay = std::chrono::milliseconds(300);

LastActivity last_activity{0};

} // namespace

int main() try {
#ifdef SIGPIPE
  // A closed standard output must not end the server when the serving line
  // is written to it; sockets are written without the signal anyway.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::string display_name = "Calimere_Fennick";
  std::replace(display_name.begin(), display_name.end(), '_', ' ');
  const std::string port = std::to_string(kPort);
  const std::string base_url = "http://127.0.0.1:" + port + "/";

  if (instance_answers(kPort, kProbeLimit)) {
    open_browser(base_url);
    return 0;
  }

  std::string listen_error;
  auto listener = HttpListener::open(kPort, listen_error);
  if (!listener) {
    std::fprintf(stderr, "%s: cannot listen on port %s: %s\n",
                 display_name.c_str(), port.c_str(), listen_error.c_str());
    std::fflush(stderr);
    open_browser(base_url);
    return 0;
  }

  const AssetHandler handler(embedded_asset_tree().subtree("app"), display_name,
                             last_activity);
  last_activity.store(unix_now());
  std::thread([base_url] {
    std::this_thread::sleep_for(kBrowserDelay);
    open_browser(base_url);
  }).detach();
  std::thread([] { run_idle_watchdog(last_activity); }).detach();

  std::printf("%s is serving at %s\n", display_name.c_str(), base_url.c_str());
  std::fflush(stdout);

  listener->serve(handler, display_name);
  // Connection threads may still run: end without tearing anything down.
  std::_Exit(0);
} catch (...) {
  // Out of memory or threads: every way out of the launcher ends with 0.
  std::_Exit(0);
}
