// The one request handler: answers every request from the served root.
// Transport-agnostic, so the whole HTTP contract is testable without sockets.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "asset_tree.h"
#include "idle_watchdog.h"

// What goes on the wire, apart from the framing the transport adds
// (Content-Length, Connection).
struct Response {
  unsigned status = 200;
  // Values point into text that outlives the response: literals, the tree,
  // the display name.
  std::vector<std::pair<std::string_view, std::string_view>> headers;
  // A view into the tree or a literal, or bytes decompressed for this request.
  std::variant<std::string_view, std::string> body_bytes;
  // HEAD gets the headers of the same request as GET, without the body.
  bool send_body = true;

  std::string_view body() const;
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
  AssetTree served_root_;
  std::string_view display_name_;
  LastActivity &last_activity_;
};
