// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's record of its last request, and the watchdog that ends the
// process once that is too long ago.
#pragma once

#include <atomic>
#include <cstdint>

// Whole Unix seconds of the last request; the only value the server, the
// browser task and the watchdog share that changes.
using LastActivity = std::atomic<std::int64_t>;

std::int64_t unix_now();

// More than three hours without a request; exactly three hours is not yet.
constexpr std::int64_t kIdleLimitSeconds = 10800;

constexpr bool idle_expired(std::int64_t now, std::int64_t last_activity) {
  return now - last_activity > kIdleLimitSeconds;
}

// Wakes every minute and ends the process with status 0 when idle expired.
// Open connections and requests in progress are cut off.
[[noreturn]] void run_idle_watchdog(const LastActivity &last_activity);
