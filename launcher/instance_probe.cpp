// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance_probe.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <cctype>
#include <istream>
#include <string>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// "HTTP/<digit>.<digit> <three digits>", the start of every HTTP/1 answer.
bool is_status_line(const std::string &line) {
  auto digit = [&](std::size_t i) {
    return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
  };
  return line.rfind("HTTP/", 0) == 0 && digit(5) && line.size() > 6 &&
         line[6] == '.' && digit(7) && line.size() > 8 && line[8] == ' ' &&
         digit(9) && digit(10) && digit(11);
}

} // namespace

bool instance_answers(unsigned short port, std::chrono::milliseconds limit) {
  asio::io_context io;
  tcp::socket socket(io);
  // Enough for any status line; a longer first line is judged by its start.
  asio::streambuf received(1024);
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const std::string request = "GET /qx-ping HTTP/1.1\r\nHost: " + host +
                              "\r\nConnection: close\r\n\r\n";
  bool answered = false;

  socket.async_connect(
      tcp::endpoint(asio::ip::address_v4::loopback(), port),
      [&](const boost::system::error_code &ec) {
        if (ec)
          return;
        asio::async_write(
            socket, asio::buffer(request),
            [&](const boost::system::error_code &ec, std::size_t) {
              if (ec)
                return;
              // Any reply that begins like a status line counts, whatever
              // ends its line (a bare LF, the connection closing, or no
              // end within the first kilobyte).
              asio::async_read_until(
                  socket, received, '\n',
                  [&](const boost::system::error_code &ec, std::size_t) {
                    if (ec && ec != asio::error::eof &&
                        ec != asio::error::not_found)
                      return;
                    std::istream stream(&received);
                    std::string line;
                    std::getline(stream, line);
                    answered = is_status_line(line);
                  });
            });
      });
  io.run_for(limit);
  return answered;
}
