// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP transport: a loopback listener and one thread per connection that
// parses requests, runs the handler and writes its answers.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "asset_handler.h"

class HttpListener {
public:
  ~HttpListener();

  // Opens 127.0.0.1:`port`. On failure, the system's reason in `error`.
  static std::unique_ptr<HttpListener> open(unsigned short port,
                                            std::string &error);

  // Accepts and serves connections; returns only when the listener fails.
  // Faults that serving outlives are reported once, under `display_name`.
  void serve(const AssetHandler &handler, std::string_view display_name);

private:
  struct State;
  explicit HttpListener(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
