// SPDX-License-Identifier: GPL-3.0-or-later
#include "idle_watchdog.h"

#include <chrono>
#include <cstdlib>
#include <thread>

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void run_idle_watchdog(const LastActivity &last_activity) {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    if (idle_expired(unix_now(), last_activity.load()))
      std::_Exit(0);
  }
}
