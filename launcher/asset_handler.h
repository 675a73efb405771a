// SPDX-License-Identifier: GPL-3.0-or-later
// The one request handler: answers every request from the served root.
// Transport-agnostic, so the whole HTTP contract is testable without sockets.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asset_tree.h"
#include "gunzip.h"
#include "idle_watchdog.h"

// What goes on the wire, apart from the framing the transport adds
// (Content-Length, Connection).
struct Response {
  unsigned status = 200;
  // Values point into text that outlives the response: literals, the tree,
  // the display name.
  std::vector<std::pair<std::string_view, std::string_view>> headers;
  // A view into the tree or a literal.
  std::string_view body_bytes;
  // Set when `body_bytes` is a stored gzip stream that goes out decompressed:
  // it is inflated piece by piece as it is sent, and holds this many bytes
  // once inflated.
  std::optional<std::uint64_t> inflated_size;
  // HEAD gets the headers of the same request as GET, without the body.
  bool send_body = true;

  // The number of body bytes that go out (for HEAD too).
  std::uint64_t content_length() const;
  // Gives the body to `sink` in order, a bounded piece at a time; false when
  // the sink stopped or the stored stream failed part way.
  bool write_body(const GunzipSink &sink) const;
  std::string_view header(std::string_view name) const;
};

class AssetHandler {
public:
  AssetHandler(AssetTree served_root, std::string_view display_name,
               LastActivity &last_activity);

  // `accept_encoding` is the value of the first Accept-Encoding field, empty
  // when there is none. Every method gets the same answer.
  Response operator()(std::string_view method, std::string_view target,
                      std::string_view accept_encoding) const;

private:
  // The decompressed size of a stored gzip file, nothing when it is corrupt;
  // found by one pass over the file the first time any request needs it.
  std::optional<std::uint64_t> inflated_size(std::string_view stored) const;

  AssetTree served_root_;
  std::string_view display_name_;
  LastActivity &last_activity_;
  mutable std::mutex sizes_lock_;
  mutable std::map<const char *, std::optional<std::uint64_t>> sizes_;
};
