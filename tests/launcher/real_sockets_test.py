# SPDX-License-Identifier: GPL-3.0-or-later
"""The built launcher over real sockets: start-up, a second start, a port
held by something else, and the transport's framing."""

import gzip
import os
import socket
import subprocess
import sys
import threading
import time

import harness

SERVING_LINE = "Calimere Fennick is serving at http://127.0.0.1:18524/\n"
LISTEN_ERROR = ("Calimere Fennick: cannot listen on port 18524: "
                "Address already in use\n")

failures = []


def expect(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def run_to_end(executable, opener, timeout=5.0):
    started = time.monotonic()
    process = harness.start(executable, opener)
    out, err = process.communicate(timeout=timeout)
    return process.returncode, out.decode(), err.decode(), time.monotonic() - started


def serving_and_second_start(executable):
    opener = harness.Opener()
    server = harness.start(executable, opener)
    try:
        expect(harness.read_line(server.stdout) == SERVING_LINE, "serving line")
        status, headers, body = harness.wait_serving()
        expect((status, body) == (200, b"Calimere Fennick"), "ping answers the name")
        expect(opener.wait_for(1) == [harness.BASE_URL], "browser opened on the base URL")
        expect(opener.inherited_sockets() == [], "the browser inherits no socket")

        code, out, err, took = run_to_end(executable, opener)
        expect((code, out, err) == (0, "", ""), "second start: status 0, silent")
        expect(took < 1.0, f"second start ends at once ({took:.2f} s)")
        expect(opener.wait_for(2) == [harness.BASE_URL] * 2,
               "second start opened the browser on the base URL")

        with harness.connect() as c:
            # A POST body must be consumed, so the pipelined GET after it is
            # read as a request of its own.
            c.send(b"POST /index.html HTTP/1.1\r\nHost: x\r\n"
                      b"Content-Length: 11\r\n\r\nhello=world"
                      b"GET / HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\n\r\n")
            first = c.response()
            second = c.response()
            expect(first[0] == 200 and "content-encoding" not in first[1]
                   and first[2].startswith(b"<"), "POST answered like GET, decompressed")
            expect(second[1].get("content-encoding") == "gzip"
                   and gzip.decompress(second[2]) == first[2],
                   "pipelined gzip GET on the same connection")
            status, headers, body = c.request(
                b"HEAD / HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\n\r\n", head=True)
            expect(status == 200 and headers.get("content-length") == str(len(second[2])),
                   "HEAD carries the length of GET")
            status, headers, body = c.request(
                b"GET /qx-ping HTTP/1.1\r\nHost: x\r\n\r\n")
            expect(body == b"Calimere Fennick", "no HEAD body leaked into the stream")
        with harness.connect(timeout=0.9) as c:
            c.send(b"POST / HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                   b"Content-Length: 5\r\n\r\n")
            interim = c.response()[0]
            c.send(b"hello")
            expect((interim, c.response()[0]) == (100, 200),
                   "a client expecting 100-continue is asked for its body")
        status, headers, body = harness.get("/books")
        expect((status, body, headers.get("x-content-type-options")) ==
               (404, b"404 page not found\n", "nosniff"), "404 over the wire")
        status, headers, body = harness.get("/licences.txt", accept_encoding="gzip")
        notice = (gzip.decompress(body).decode()
                  if headers.get("content-encoding") == "gzip" else "")
        expect((status, headers.get("content-type")) == (200, "text/plain; charset=utf-8")
               and notice.startswith("Calimere Fennick\n")
               and "GNU GENERAL PUBLIC LICENSE\n" in notice,
               "the licence notice is in the tree, stored compressed, served as plain text")
    finally:
        harness.stop(server)


# Transfer-Encoding lists and whether the request is read: only chunked,
# alone, in any case, is a coding the server reads to its end.
TRANSFER_CODINGS = [
    (b"chunked", True),
    (b"Chunked", True),
    (b"chunked,", True),             # an empty list element counts for nothing
    (b"identity", False),
    (b"chunked, identity", False),   # chunked not last
    (b"identity, chunked", False),   # a coding not read here
    (b"gzip, chunked", False),
    (b"chunked, chunked", False),
    (b"xchunked", False),
    (b"chunked;q=1", False),
    (b"", False),
]


def transfer_codings(executable):
    opener = harness.Opener()
    server = harness.start(executable, opener)
    # What follows the header is a whole chunked body and then a request for
    # /books: read as a body, or the request refused, the chunk is never
    # taken for the start of a request.
    body = b"5\r\nhello\r\n0\r\n\r\n"
    try:
        harness.wait_serving()
        cases = [(b"HTTP/1.1", b"Transfer-Encoding: " + coding + b"\r\n", read)
                 for coding, read in TRANSFER_CODINGS]
        cases += [
            # Two fields are one list: chunked twice.
            (b"HTTP/1.1", b"Transfer-Encoding: chunked\r\n" * 2, False),
            (b"HTTP/1.1", b"Transfer-Encoding: identity\r\n"
                          b"Transfer-Encoding: chunked\r\n", False),
            # HTTP/1.0 has no transfer codings.
            (b"HTTP/1.0", b"Transfer-Encoding: chunked\r\n", False),
        ]
        for version, fields, read in cases:
            what = f"{version.decode()} {fields.decode().strip()!r}"
            with harness.connect() as c:
                c.send(b"POST /qx-ping " + version + b"\r\nHost: x\r\n"
                       b"Connection: keep-alive\r\n" + fields + b"\r\n"
                       + body + b"GET /books HTTP/1.1\r\nHost: x\r\n\r\n")
                first = c.response()
                if read:
                    second = c.response()
                    expect((first[0], first[2], second[0]) ==
                           (200, b"Calimere Fennick", 404),
                           f"{what}: the body read, the next request answered")
                else:
                    rest = c.reader.read()
                    expect((first[0], first[1].get("connection"), rest) ==
                           (400, "close", b""),
                           f"{what}: 400, then closed with nothing more "
                           f"(got {first[0]}, {rest[:40]!r})")
    finally:
        harness.stop(server)


def closed_standard_output(executable):
    opener = harness.Opener()
    read_end, write_end = os.pipe()
    os.close(read_end)
    server = subprocess.Popen([executable], stdout=write_end,
                              stderr=subprocess.DEVNULL, env=opener.env)
    os.close(write_end)
    try:
        status, _, body = harness.wait_serving()
        time.sleep(0.2)
        expect(body == b"Calimere Fennick" and server.poll() is None,
               "serves on when its standard output is a closed pipe")
    finally:
        harness.stop(server)


def port_held_by_silent_listener(executable):
    opener = harness.Opener()
    holder = socket.socket()
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # TIME_WAIT
    holder.bind(("127.0.0.1", harness.PORT))
    holder.listen(16)  # connections queue up and are never answered
    try:
        code, out, err, took = run_to_end(executable, opener)
        expect((code, out, err) == (0, "", LISTEN_ERROR),
               f"silent listener: exact error line, status 0 (got {err!r})")
        expect(0.7 < took < 3.0, f"the probe gave up after its limit ({took:.2f} s)")
        expect(opener.wait_for(1) == [harness.BASE_URL], "browser opened anyway")
    finally:
        holder.close()
    harness.wait_port_free()


def port_held_by_http_500(executable):
    opener = harness.Opener()
    holder = socket.socket()
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # TIME_WAIT
    holder.bind(("127.0.0.1", harness.PORT))
    holder.listen(16)

    def answer():
        while True:
            try:
                conn, _ = holder.accept()
            except OSError:
                return
            conn.recv(65536)
            conn.sendall(b"HTTP/1.1 500 Internal Server Error\r\n"
                         b"Content-Length: 0\r\nConnection: close\r\n\r\n")
            conn.close()

    threading.Thread(target=answer, daemon=True).start()
    try:
        code, out, err, took = run_to_end(executable, opener)
        expect((code, out, err) == (0, "", ""), "HTTP 500 counts as a running instance")
        expect(opener.wait_for(1) == [harness.BASE_URL], "browser opened on it")
    finally:
        holder.close()
    harness.wait_port_free()


def main():
    harness.enter_private_network()
    executable = sys.argv[1]
    serving_and_second_start(executable)
    transfer_codings(executable)
    closed_standard_output(executable)
    port_held_by_silent_listener(executable)
    port_held_by_http_500(executable)
    if failures:
        print(f"{len(failures)} failed")
        sys.exit(1)


if __name__ == "__main__":
    main()
