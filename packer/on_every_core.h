// SPDX-License-Identifier: GPL-3.0-or-later
// Work spread over the machine's cores: packing compresses and renders many
// independent files.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// Runs job(i) for every i in [0, count), on as many threads as there are
// cores; the first exception is rethrown once every thread has stopped.
template <typename Job> void run_on_every_core(std::size_t count, Job job) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto worker = [&] {
    try {
      for (std::size_t i = next++; i < count; i = next++)
        job(i);
    } catch (...) {
      std::lock_guard lock(failure_lock);
      if (!failure)
        failure = std::current_exception();
      next = count;
    }
  };
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (std::size_t t = 1; t < std::min(cores, count); ++t)
    threads.emplace_back(worker);
  worker();
  for (auto &thread : threads)
    thread.join();
  if (failure)
    std::rethrow_exception(failure);
}
