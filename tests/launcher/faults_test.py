# SPDX-License-Identifier: GPL-3.0-or-later
"""The built launcher against requests and faults that once ended or starved
it: fields larger than the HTTP layer can hold, large cookie jars, broken
bodies, a connection thread that throws, threads and accepting that fail,
and an instance probe answered with bare line feeds. After each, the server
must still answer a fresh request."""

import errno
import gzip
import os
import socket
import sys
import tempfile
import threading
import time

import harness

failures = []


def expect(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def answer_to(raw, timeout=10.0):
    """(status, headers, body) of the first answer to `raw`, or None when the
    connection closed without one."""
    with harness.connect(timeout) as c:
        try:
            c.send(raw)
            return c.response()
        except (OSError, ConnectionError, ValueError, IndexError):
            return None


def still_serving():
    try:
        status, _, body = harness.get("/qx-ping")
        return (status, body) == (200, b"Calimere Fennick")
    except OSError:
        return False


def request(head_lines, body=b"", method="GET", target="/qx-ping", version="1.1"):
    head = f"{method} {target} HTTP/{version}\r\n".encode() + b"".join(
        line + b"\r\n" for line in head_lines)
    return head + b"\r\n" + body


HOST = b"Host: 127.0.0.1:18524"
INDEX_GZ = None  # the stored client document, read once from the server


def cookie_jar(count, size):
    return b"Cookie: " + b"; ".join(
        b"c%d=%s" % (i, b"v" * (size - 6)) for i in range(count))


def chunked(body, trailer=b""):
    return (b"%x\r\n" % len(body)) + body + b"\r\n0\r\n" + trailer + b"\r\n"


def oversized_fields():
    """Fields of 64 KB and more, which the HTTP layer cannot store, and a
    browser's cookie jar: nothing of them is needed, so all are answered."""
    big = b"n" * 70_000
    cases = [
        ("a 70 KB header name", request([HOST, big + b": x"]), 200),
        ("a 70 KB header value", request([HOST, b"X-Big: " + big]), 200),
        ("80 KB of cookies in one field", request([HOST, cookie_jar(20, 4096)]), 200),
        ("20 cookie fields of 4 KB", request([HOST] + [cookie_jar(1, 4096)] * 20), 200),
        ("a 70 KB trailer",
         request([HOST, b"Transfer-Encoding: chunked"], chunked(b"hello", b"X-T: " + big + b"\r\n"),
                 method="POST"), 200),
        ("a 70 KB chunk extension",
         request([HOST, b"Transfer-Encoding: chunked"], b"5;" + big + b"\r\nhello\r\n0\r\n\r\n",
                 method="POST"), 200),
        ("a header of more than 1.1 MB", request([HOST, b"X-Big: " + b"a" * 1_100_000]), 431),
        ("an obsolete folded line of 8 KB",
         request([HOST, b"X-Fold: a", b" " + b"b" * 8192]), 431),
    ]
    for what, raw, expected in cases:
        answer = answer_to(raw)
        status = answer[0] if answer else None
        expect(status == expected or (expected != 200 and status is None),
               f"{what}: {expected} (got {status})")
        expect(still_serving(), f"served after {what}")

    answer = answer_to(request([HOST, b"Accept-Encoding: gzip", cookie_jar(20, 4096)],
                               target="/"))
    expect(answer is not None and answer[0] == 200 and answer[2] == INDEX_GZ,
           "the client document loads whole with 80 KB of cookies")


def malformed_requests():
    cases = [
        ("a malformed chunked body",
         request([HOST, b"Transfer-Encoding: chunked"], b"zz\r\nhello\r\n0\r\n\r\n", method="POST"),
         400),
        ("a chunk shorter than announced",
         request([HOST, b"Transfer-Encoding: chunked"], b"5\r\nhi\r\n0\r\n\r\n", method="POST"),
         400),
        ("HTTP/1.1 without Host", request([]), 400),
        ("HTTP/1.0 without Host", request([], version="1.0"), 200),
    ]
    for what, raw, expected in cases:
        answer = answer_to(raw)
        expect(answer is not None and answer[0] == expected,
               f"{what}: {expected} (got {answer and answer[0]})")
    expect(still_serving(), "served after malformed requests")


def without_gzip():
    """A client that does not accept gzip gets the document inflated, and
    HEAD its length, without the body."""
    plain = gzip.decompress(INDEX_GZ)
    status, headers, body = harness.get("/")
    expect(status == 200 and body == plain and "content-encoding" not in headers,
           f"GET / without gzip: the {len(plain):,} decompressed bytes")
    with harness.connect() as c:
        status, headers, _ = c.request(request([HOST], method="HEAD", target="/"), head=True)
        expect(headers.get("content-length") == str(len(plain)),
               "HEAD without gzip carries the decompressed length")
        status, _, body = c.request(request([HOST]))
        expect(body == b"Calimere Fennick", "no HEAD body leaked into the stream")


def set_fault(folder, name, value=None):
    path = os.path.join(folder, name)
    if value is None:
        os.remove(path)
    else:
        with open(path, "w") as f:
            f.write(str(value))


def injected_faults(folder):
    set_fault(folder, "big-alloc", 1)
    answer = answer_to(request([HOST, b"X-Big: " + b"a" * 600_000]))
    expect(answer is not None and answer[0] == 500,
           f"a connection thread that throws answers 500 (got {answer and answer[0]})")
    expect(still_serving(), "served after a connection thread threw")
    set_fault(folder, "big-alloc")

    set_fault(folder, "no-threads", 1)
    answer = answer_to(request([HOST]))
    expect(answer is None or answer[0] == 503,
           f"no thread to be had: 503 or closed (got {answer and answer[0]})")
    set_fault(folder, "no-threads")
    expect(still_serving(), "served once threads can be started again")

    for number in (errno.ENFILE, errno.EPROTO, errno.ENETDOWN, errno.EMFILE):
        set_fault(folder, "accept-errno", number)
        waiting = []
        client = threading.Thread(target=lambda: waiting.append(still_serving()))
        client.start()
        time.sleep(0.3)
        set_fault(folder, "accept-errno")
        client.join(timeout=10)
        expect(waiting == [True],
               f"accepting failed with {errno.errorcode[number]}: the waiting client is served")


def probe_with_bare_line_feeds(executable, opener):
    holder = socket.socket()
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind(("127.0.0.1", harness.PORT))
    holder.listen(16)
    held = []

    def answer():
        while True:
            try:
                conn, _ = holder.accept()
            except OSError:
                return
            conn.recv(65536)
            # Answered and left open, so only the line feed can end the line.
            conn.sendall(b"HTTP/1.0 200 OK\nContent-Length: 2\n\nhi")
            held.append(conn)

    threading.Thread(target=answer, daemon=True).start()
    try:
        process = harness.start(executable, opener)
        out, err = process.communicate(timeout=5)
        expect((process.returncode, out, err) == (0, b"", b""),
               f"a reply with bare line feeds counts as a running instance (stderr {err!r})")
    finally:
        holder.close()
        for conn in held:
            conn.close()
    harness.wait_port_free()


def main():
    global INDEX_GZ
    harness.enter_private_network()
    executable, shim = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="cf-faults-")
    opener = harness.Opener()
    opener.env.update(LD_PRELOAD=shim, CF_FAULT_DIR=folder)
    server = harness.start(executable, opener)
    try:
        harness.read_line(server.stdout)
        harness.wait_serving()
        INDEX_GZ = harness.get("/", accept_encoding="gzip")[2]
        oversized_fields()
        malformed_requests()
        without_gzip()
        injected_faults(folder)
        expect(server.poll() is None, "the launcher is still running")
    finally:
        harness.stop(server)
    err = server.stderr.read().decode()
    expect(err.count("\n") == 1 and err.startswith("Calimere Fennick: "),
           f"one line on standard error for all of the injected faults ({err!r})")
    probe_with_bare_line_feeds(executable, harness.Opener())
    if failures:
        print(f"{len(failures)} failed")
        sys.exit(1)


if __name__ == "__main__":
    main()
