// SPDX-License-Identifier: GPL-3.0-or-later
#include "asset_handler.h"

#include "content_type.h"
#include "request_path.h"

namespace {

constexpr std::string_view kPingPath = "qx-ping";
constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

Response plain_error(unsigned status, std::string_view body) {
  Response response;
  response.status = status;
  response.headers = {{"Content-Type", kPlainText},
                      {"X-Content-Type-Options", "nosniff"}};
  response.body_bytes = body;
  return response;
}

// The first bytes of the body as it goes out, enough to tell its type.
std::string body_start(const Response &response) {
  constexpr std::size_t kEnough = 1024;
  std::string start;
  response.write_body([&](std::string_view piece) {
    start.append(piece.substr(0, kEnough - start.size()));
    return start.size() < kEnough;
  });
  return start;
}

// A body without a type of its own is labelled from its first bytes, as the
// HTTP layer does.
Response finished(Response response, std::string_view method) {
  if (response.header("Content-Type").empty()) {
    response.headers.emplace_back("Content-Type",
                                  sniff_content_type(body_start(response)));
  }
  response.send_body = method != "HEAD";
  return response;
}

} // namespace

std::uint64_t Response::content_length() const {
  return inflated_size ? *inflated_size : body_bytes.size();
}

bool Response::write_body(const GunzipSink &sink) const {
  if (inflated_size)
    return gunzip_each(body_bytes, sink);
  return body_bytes.empty() || sink(body_bytes);
}

std::string_view Response::header(std::string_view name) const {
  for (const auto &[field, value] : headers) {
    if (field == name)
      return value;
  }
  return {};
}

AssetHandler::AssetHandler(AssetTree served_root, std::string_view display_name,
                           LastActivity &last_activity)
    : served_root_(std::move(served_root)), display_name_(display_name),
      last_activity_(last_activity) {}

Response AssetHandler::operator()(std::string_view method,
                                  std::string_view target,
                                  std::string_view accept_encoding) const {
  // Every request counts as activity, pings and misses included.
  last_activity_.store(unix_now());

  const auto decoded = target_path(target);
  if (!decoded)
    return finished(plain_error(400, "400 Bad Request"), method);
  std::string path = clean_path(*decoded);

  if (path == kPingPath) {
    Response response;
    response.headers = {{"Cache-Control", "no-store"}};
    response.body_bytes = display_name_;
    return finished(std::move(response), method);
  }
  if (path.empty())
    path = "index.html";

  auto stored = served_root_.read(path + ".gz");
  const bool compressed = stored.has_value();
  if (!compressed)
    stored = served_root_.read(path);
  if (!stored) {
    return finished(plain_error(404, "404 page not found\n"), method);
  }

  Response response;
  if (const auto type = content_type_for(path); !type.empty()) {
    response.headers.emplace_back("Content-Type", type);
  }
  response.headers.emplace_back("Cache-Control", "no-cache");
  // Deliberately a plain substring test on the first value: quality values
  // are not read, and "x-gzip" matches too.
  if (compressed && accept_encoding.find("gzip") != std::string_view::npos) {
    response.headers.emplace_back("Content-Encoding", "gzip");
    response.body_bytes = *stored;
  } else {
    // A corrupt stored stream goes out as it is stored.
    response.body_bytes = *stored;
    if (compressed)
      response.inflated_size = inflated_size(*stored);
  }
  return finished(std::move(response), method);
}

std::optional<std::uint64_t>
AssetHandler::inflated_size(std::string_view stored) const {
  {
    const std::lock_guard<std::mutex> lock(sizes_lock_);
    if (const auto known = sizes_.find(stored.data()); known != sizes_.end())
      return known->second;
  }
  // Outside the lock, so other requests go on meanwhile; two first requests
  // at once may both count, with the same result.
  const auto size = gunzip_size(stored);
  const std::lock_guard<std::mutex> lock(sizes_lock_);
  sizes_.emplace(stored.data(), size);
  return size;
}
