// SPDX-License-Identifier: GPL-3.0-or-later
#include "http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// Bodies are passed over as they arrive, so no size needs a limit; Beast
// 1.74 defaults to 1 MB and cannot be told "none", hence the explicit value.
constexpr std::uint64_t kBodyLimit = std::numeric_limits<std::uint64_t>::max();
// Room for large cookie or header sets, as common HTTP servers allow.
constexpr std::size_t kHeaderLimit = (1u << 20) + 4096;
// What every connection may hold of a request's header (or trailer) at once;
// anything larger grows into a room shared by all connections, so a thousand
// clients sending huge headers slowly cannot take memory without bound.
constexpr std::size_t kOwnHeaderRoom = 16 * 1024;
constexpr std::int64_t kSharedHeaderRoom = 32 << 20;

std::atomic<std::int64_t> shared_header_room{kSharedHeaderRoom};

// The part of the shared header room one connection holds while its request
// is read; given back before the answer goes out.
class HeaderRoom {
public:
  explicit HeaderRoom(beast::flat_buffer &buffer) : buffer_(buffer) {
    buffer_.max_size(kOwnHeaderRoom);
  }
  ~HeaderRoom() { give_back(); }
  HeaderRoom(const HeaderRoom &) = delete;
  HeaderRoom &operator=(const HeaderRoom &) = delete;

  // Doubles what the buffer may hold. Sets `ec` to header_limit when the
  // header is too large to be read at all; leaves it when the shared room is
  // spent for now.
  bool grow(error_code &ec) {
    const std::size_t now = buffer_.max_size();
    if (now >= kHeaderLimit) {
      ec = http::error::header_limit;
      return false;
    }
    const std::size_t next = std::min(now * 2, kHeaderLimit);
    const auto extra = static_cast<std::int64_t>(next - now);
    if (shared_header_room.fetch_sub(extra) < extra) {
      shared_header_room.fetch_add(extra);
      return false;
    }
    held_ += extra;
    buffer_.max_size(next);
    ec = {};
    return true;
  }

  void give_back() {
    if (held_ == 0)
      return;
    shared_header_room.fetch_add(held_);
    held_ = 0;
    // A pipelined request already read may be larger than the own room.
    buffer_.max_size(std::max(kOwnHeaderRoom, buffer_.size()));
    buffer_.shrink_to_fit();
  }

private:
  beast::flat_buffer &buffer_;
  std::int64_t held_ = 0;
};

// Whether a request's Transfer-Encoding fields, joined as one list, name
// chunked alone: the only coding read here, and the one that must come last.
// Any other list leaves the body's end unknown, so the request cannot be
// read safely and the next one could not be found.
bool only_chunked(std::string_view codings) {
  std::size_t named = 0;
  bool chunked = false;
  while (!codings.empty()) {
    const std::size_t comma = std::min(codings.find(','), codings.size());
    std::string_view coding = codings.substr(0, comma);
    codings.remove_prefix(std::min(comma + 1, codings.size()));
    while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t'))
      coding.remove_prefix(1);
    while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t'))
      coding.remove_suffix(1);
    if (coding.empty())
      continue; // an empty list element counts for nothing
    ++named;
    chunked = beast::iequals(beast::string_view(coding.data(), coding.size()),
                             "chunked");
  }
  return named == 1 && chunked;
}

// Parses one request and keeps only what answering it needs: the request
// line, whether a Host field came, the first Accept-Encoding value and an
// Expect. Every other field, the body and any trailer are passed over as they
// are parsed, so no field can be too large to keep; the Transfer-Encoding
// fields are kept until the header ends, to refuse a coding not read here.
class RequestReader : public http::basic_parser<true> {
public:
  RequestReader() {
    body_limit(kBodyLimit);
    header_limit(static_cast<std::uint32_t>(kHeaderLimit));
  }

  std::string method;
  std::string target;
  std::string accept_encoding;
  unsigned version = 11;
  bool has_host = false;
  bool expects_continue = false;

private:
  bool has_accept_encoding_ = false;
  bool has_transfer_encoding_ = false;
  std::string transfer_encoding_;

  void on_request_impl(http::verb, beast::string_view method_text,
                       beast::string_view target_text, int version_number,
                       error_code &) override {
    method.assign(method_text.data(), method_text.size());
    target.assign(target_text.data(), target_text.size());
    version = static_cast<unsigned>(version_number);
  }
  void on_response_impl(int, beast::string_view, int, error_code &) override {}
  void on_field_impl(http::field name, beast::string_view,
                     beast::string_view value, error_code &) override {
    if (is_header_done())
      return; // a trailer field
    if (name == http::field::host) {
      has_host = true;
    } else if (name == http::field::accept_encoding && !has_accept_encoding_) {
      has_accept_encoding_ = true;
      accept_encoding.assign(value.data(), value.size());
    } else if (name == http::field::expect) {
      expects_continue = beast::iequals(value, "100-continue");
    } else if (name == http::field::transfer_encoding) {
      // Bounded as the whole header is.
      if (has_transfer_encoding_)
        transfer_encoding_ += ',';
      has_transfer_encoding_ = true;
      transfer_encoding_.append(value.data(), value.size());
    }
  }
  // HTTP/1.0 has no transfer codings, so any there is a framing fault too.
  void on_header_impl(error_code &ec) override {
    if (has_transfer_encoding_ &&
        (version < 11 || !only_chunked(transfer_encoding_))) {
      ec = http::error::bad_transfer_encoding;
    }
  }
  void on_body_init_impl(const boost::optional<std::uint64_t> &,
                         error_code &) override {}
  std::size_t on_body_impl(beast::string_view body, error_code &) override {
    return body.size();
  }
  void on_chunk_header_impl(std::uint64_t, beast::string_view,
                            error_code &) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body,
                                 error_code &) override {
    return body.size();
  }
  void on_finish_impl(error_code &) override {}
};

// A browser launched later must not inherit the listener and keep the port
// after this process ends.
void keep_from_children(tcp::socket::native_handle_type handle) {
#ifndef _WIN32
  ::fcntl(handle, F_SETFD, ::fcntl(handle, F_GETFD) | FD_CLOEXEC);
#else
  (void)handle;
#endif
}

void write_response(tcp::socket &socket, const Response &answer,
                    unsigned version, bool keep_alive, error_code &ec) {
  // Bytes held in the tree go out with the header in one write; a body that
  // is inflated on the way follows the header piece by piece.
  const bool in_one_write = answer.send_body && !answer.inflated_size;
  http::response<http::span_body<const char>> response{
      static_cast<http::status>(answer.status), version};
  for (const auto &[field, value] : answer.headers) {
    response.set(beast::string_view(field.data(), field.size()),
                 beast::string_view(value.data(), value.size()));
  }
  if (in_one_write) {
    response.body() = http::span_body<const char>::value_type(
        answer.body_bytes.data(), answer.body_bytes.size());
  }
  response.content_length(answer.content_length());
  response.keep_alive(keep_alive);
  http::response_serializer<http::span_body<const char>> serializer{response};
  if (in_one_write) {
    http::write(socket, serializer, ec);
    return;
  }
  http::write_header(socket, serializer, ec);
  if (ec || !answer.send_body)
    return;
  const bool whole = answer.write_body([&](std::string_view piece) {
    asio::write(socket, asio::buffer(piece.data(), piece.size()), ec);
    return !ec;
  });
  if (!whole && !ec)
    ec = asio::error::fault; // the length promised cannot be kept
}

// Answers a request that cannot be served; the connection is then closed.
void reject(tcp::socket &socket, http::status status) {
  Response answer;
  answer.status = static_cast<unsigned>(status);
  switch (status) {
  case http::status::request_header_fields_too_large:
    answer.body_bytes = "431 Request Header Fields Too Large";
    break;
  case http::status::service_unavailable:
    answer.body_bytes = "503 Service Unavailable";
    break;
  case http::status::internal_server_error:
    answer.body_bytes = "500 Internal Server Error";
    break;
  default:
    answer.body_bytes = "400 Bad Request";
  }
  answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  error_code ec;
  write_response(socket, answer, 11, false, ec);
}

// What a failed read of a request is answered with; nothing when the client
// went away or the connection failed, since nobody would read the answer.
std::optional<http::status> answer_to_failed_read(const error_code &ec) {
  if (ec.category() !=
          http::make_error_code(http::error::end_of_stream).category() ||
      ec == http::error::end_of_stream || ec == http::error::partial_message) {
    return std::nullopt;
  }
  if (ec == http::error::header_limit)
    return http::status::request_header_fields_too_large;
  if (ec == http::error::buffer_overflow) // the shared header room is spent
    return http::status::service_unavailable;
  return http::status::bad_request;
}

// Reads the request header or, with `whole`, the rest of the request,
// letting the buffer grow into the shared room while a header or trailer
// needs it.
void read_request(tcp::socket &socket, beast::flat_buffer &buffer,
                  RequestReader &request, HeaderRoom &room, bool whole,
                  error_code &ec) {
  for (;;) {
    if (whole)
      http::read(socket, buffer, request, ec);
    else
      http::read_header(socket, buffer, request, ec);
    if (ec != http::error::buffer_overflow || !room.grow(ec))
      return;
  }
}

// Serves the requests of one connection in turn. `answering` is set while an
// answer is being written, when no other answer can be given any more.
void serve_requests(tcp::socket &socket, const AssetHandler &handler,
                    bool &answering) {
  error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  beast::flat_buffer buffer;
  HeaderRoom room(buffer);
  for (;;) {
    RequestReader request;
    read_request(socket, buffer, request, room, false, ec);
    if (!ec && request.version == 11 && !request.has_host)
      ec = http::error::bad_field;
    // A client waiting to be asked for its body is asked at once rather
    // than left to its own timeout.
    if (!ec && !request.is_done() && request.version == 11 &&
        request.expects_continue) {
      static constexpr std::string_view kContinue =
          "HTTP/1.1 100 Continue\r\n\r\n";
      asio::write(socket, asio::buffer(kContinue.data(), kContinue.size()), ec);
    }
    // The body is not looked at, but it is read to its end before the answer
    // is made: nothing is held for a client that sends it slowly, and the
    // next request on this connection starts where it ends.
    if (!ec)
      read_request(socket, buffer, request, room, true, ec);
    if (ec) {
      if (const auto status = answer_to_failed_read(ec))
        reject(socket, *status);
      return;
    }
    room.give_back();

    const Response answer =
        handler(request.method, request.target, request.accept_encoding);
    const bool keep_alive = request.keep_alive();
    answering = true;
    write_response(socket, answer, request.version, keep_alive, ec);
    answering = false;
    if (ec || !keep_alive)
      return;
  }
}

// A connection's thread: whatever fails in it (memory running out included)
// ends this connection alone, answered with 500 when it still can be.
void run_connection(std::unique_ptr<tcp::socket> socket,
                    const AssetHandler &handler) noexcept {
  bool answering = false;
  try {
    serve_requests(*socket, handler, answering);
  } catch (...) {
    if (!answering) {
      try {
        reject(*socket, http::status::internal_server_error);
      } catch (...) {
        // Not even that answer could be made; the connection closes.
      }
    }
  }
  error_code ec;
  socket->shutdown(tcp::socket::shutdown_send, ec);
  socket->close(ec);
}

// The listener itself is gone or unusable: serving cannot go on.
bool listener_broken(const error_code &ec) {
  return ec == asio::error::bad_descriptor ||
         ec == asio::error::invalid_argument || ec == asio::error::not_socket ||
         ec == boost::system::errc::bad_address;
}

// A client gave up before it was accepted: the next one is taken at once.
bool client_gave_up(const error_code &ec) {
  return ec == asio::error::connection_aborted ||
         ec == asio::error::interrupted || ec == asio::error::would_block ||
         ec == asio::error::try_again;
}

} // namespace

struct HttpListener::State {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::once_flag fault_reported;
};

HttpListener::HttpListener(std::unique_ptr<State> state)
    : state_(std::move(state)) {}
HttpListener::~HttpListener() = default;

std::unique_ptr<HttpListener> HttpListener::open(unsigned short port,
                                                 std::string &error) {
  auto state = std::make_unique<State>();
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  error_code ec;
  state->acceptor.open(endpoint.protocol(), ec);
  if (!ec)
    keep_from_children(state->acceptor.native_handle());
#ifndef _WIN32
  // Lets a restart bind while connections of an earlier run are in
  // TIME_WAIT; a live listener on the port still makes bind fail. On Windows
  // the same option would let two processes share the port, so it stays off.
  if (!ec)
    state->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
  if (!ec)
    state->acceptor.bind(endpoint, ec);
  if (!ec)
    state->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = ec.message();
    // Windows ends its messages with a line break.
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r' ||
                              error.back() == ' ')) {
      error.pop_back();
    }
    return nullptr;
  }
  return std::unique_ptr<HttpListener>(new HttpListener(std::move(state)));
}

void HttpListener::serve(const AssetHandler &handler,
                         std::string_view display_name) {
  // Out of descriptors, threads or memory, or a network error on a new
  // connection: serving goes on after a pause that grows while the fault
  // lasts. The first such fault of the run is reported, once.
  constexpr auto kFirstPause = std::chrono::milliseconds(10);
  constexpr auto kLongestPause = std::chrono::milliseconds(640);
  auto pause = kFirstPause;
  const auto fault = [&](const char *what, const std::string &reason) {
    std::call_once(state_->fault_reported, [&] {
      std::fprintf(stderr, "%.*s: %s: %s\n",
                   static_cast<int>(display_name.size()), display_name.data(),
                   what, reason.c_str());
      std::fflush(stderr);
    });
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  };

  for (;;) {
    std::unique_ptr<tcp::socket> socket;
    try {
      socket = std::make_unique<tcp::socket>(state_->io);
      error_code ec;
      state_->acceptor.accept(*socket, ec);
      if (ec) {
        if (listener_broken(ec))
          return;
        if (!client_gave_up(ec))
          fault("cannot accept a connection", ec.message());
        continue;
      }
      keep_from_children(socket->native_handle());
      tcp::socket *connection = socket.get();
      std::thread([connection, &handler] {
        run_connection(std::unique_ptr<tcp::socket>(connection), handler);
      }).detach();
      socket.release();
      pause = kFirstPause;
    } catch (const std::exception &e) {
      // No thread or memory to be had: this client is told so, the next one
      // tried.
      if (socket && socket->is_open()) {
        try {
          reject(*socket, http::status::service_unavailable);
        } catch (...) {
          // The socket closes without an answer.
        }
      }
      fault("cannot start a connection", e.what());
    }
  }
}
