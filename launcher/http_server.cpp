#include "http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Bodies are read and thrown away in pieces, so no size needs a limit; Beast
// 1.74 defaults to 1 MB and cannot be told "none", hence the explicit value.
constexpr std::uint64_t kBodyLimit = std::numeric_limits<std::uint64_t>::max();
// Room for large cookie or header sets, as common HTTP servers allow.
constexpr std::uint32_t kHeaderLimit = (1u << 20) + 4096;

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
                    unsigned version, bool keep_alive,
                    boost::system::error_code &ec) {
  const std::string_view body = answer.body();
  http::response<http::span_body<const char>> response{
      static_cast<http::status>(answer.status), version};
  for (const auto &[field, value] : answer.headers) {
    response.set(boost::beast::string_view(field.data(), field.size()),
                 boost::beast::string_view(value.data(), value.size()));
  }
  response.body() =
      http::span_body<const char>::value_type(body.data(), body.size());
  response.content_length(body.size());
  response.keep_alive(keep_alive);
  http::response_serializer<http::span_body<const char>> serializer{response};
  if (answer.send_body) {
    http::write(socket, serializer, ec);
  } else {
    http::write_header(socket, serializer, ec);
  }
}

// Answers a request the parser refused, then the connection is closed.
void reject(tcp::socket &socket, http::status status) {
  Response answer;
  answer.status = static_cast<unsigned>(status);
  const std::string_view reason =
      status == http::status::request_header_fields_too_large
          ? "431 Request Header Fields Too Large"
          : "400 Bad Request";
  answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  answer.body_bytes = reason;
  boost::system::error_code ec;
  write_response(socket, answer, 11, false, ec);
}

void serve_connection(tcp::socket socket, const AssetHandler &handler) {
  boost::system::error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  boost::beast::flat_buffer buffer;
  std::array<char, 16384> discard;
  for (;;) {
    http::request_parser<http::buffer_body> parser;
    parser.body_limit(kBodyLimit);
    parser.header_limit(kHeaderLimit);
    http::read_header(socket, buffer, parser, ec);
    if (ec == http::error::header_limit) {
      reject(socket, http::status::request_header_fields_too_large);
      break;
    }
    if (ec == http::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::connection_reset) {
      break;
    }
    if (ec) {
      reject(socket, http::status::bad_request);
      break;
    }
    const auto &request = parser.get();
    const auto method = request.method_string();
    const auto target = request.target();
    const auto encoding = request.find(http::field::accept_encoding);
    const std::string_view accept_encoding =
        encoding == request.end() ? std::string_view()
                                  : std::string_view(encoding->value().data(),
                                                     encoding->value().size());
    const Response answer = handler(
        std::string_view(method.data(), method.size()),
        std::string_view(target.data(), target.size()), accept_encoding);
    const unsigned version = request.version();
    const bool keep_alive = request.keep_alive();

    // The body is not looked at, but must be consumed before the next request
    // on this connection can be read. A client waiting to be asked for it is
    // asked at once rather than left to its own timeout.
    if (!parser.is_done() && version == 11 &&
        boost::beast::iequals(request[http::field::expect], "100-continue")) {
      static constexpr std::string_view kContinue =
          "HTTP/1.1 100 Continue\r\n\r\n";
      asio::write(socket, asio::buffer(kContinue.data(), kContinue.size()), ec);
      if (ec)
        break;
    }
    while (!parser.is_done()) {
      parser.get().body().data = discard.data();
      parser.get().body().size = discard.size();
      http::read(socket, buffer, parser, ec);
      if (ec == http::error::need_buffer)
        ec = {};
      if (ec)
        break;
    }
    if (ec)
      break;

    write_response(socket, answer, version, keep_alive, ec);
    if (ec || !keep_alive)
      break;
  }
  socket.shutdown(tcp::socket::shutdown_send, ec);
  socket.close(ec);
}

bool is_temporary(const boost::system::error_code &ec) {
  return ec == asio::error::no_descriptors ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == asio::error::connection_aborted ||
         ec == asio::error::interrupted || ec == asio::error::would_block ||
         ec == asio::error::try_again;
}

} // namespace

struct HttpListener::State {
  asio::io_context io;
  tcp::acceptor acceptor{io};
};

HttpListener::HttpListener(std::unique_ptr<State> state)
    : state_(std::move(state)) {}
HttpListener::~HttpListener() = default;

std::unique_ptr<HttpListener> HttpListener::open(unsigned short port,
                                                 std::string &error) {
  auto state = std::make_unique<State>();
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  boost::system::error_code ec;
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

void HttpListener::serve(const AssetHandler &handler) {
  for (;;) {
    tcp::socket socket(state_->io);
    boost::system::error_code ec;
    state_->acceptor.accept(socket, ec);
    if (ec) {
      if (!is_temporary(ec))
        return;
      // Out of descriptors or memory: wait for connections to close.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    keep_from_children(socket.native_handle());
    try {
      std::thread(serve_connection, std::move(socket), std::cref(handler))
          .detach();
    } catch (const std::system_error &) {
      // No thread to be had: this connection is dropped, the next one tried.
    }
  }
}
