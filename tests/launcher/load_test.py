# SPDX-License-Identifier: GPL-3.0-or-later
"""Bad input and load against the built launcher: idle keep-alive
connections, malformed requests, huge headers, a dripping client and a
thousand hostile connections must never keep other requests from being
answered, nor take memory without bound. The time limits below only catch a
server that stalls; speed is measured in bench/server."""

import os
import resource
import socket
import statistics
import sys
import threading
import time

import harness

STALL = 5.0  # seconds; far beyond any normal answer on loopback
MEMORY_BOUND_MB = 100  # resident memory under a thousand hostile connections
failures = []


def expect(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def fresh_ping():
    started = time.monotonic()
    try:
        status, _, body = harness.get("/qx-ping", timeout=STALL)
    except OSError as error:
        return f"no answer: {error}"
    took = time.monotonic() - started
    return "ok" if (status, body) == (200, b"Calimere Fennick") else f"got {status} {body!r} after {took:.2f} s"


def idle_keep_alive_connections(count=500):
    idle = []
    for _ in range(count):
        c = harness.connect()
        c.request(b"GET /qx-ping HTTP/1.1\r\nHost: x\r\n\r\n")
        idle.append(c)
    expect(fresh_ping() == "ok", f"fresh request answered with {count} idle keep-alive connections open")
    status, _, body = idle[0].request(b"GET /qx-ping HTTP/1.1\r\nHost: x\r\n\r\n")
    expect(body == b"Calimere Fennick", "an idle connection is still served later")
    return idle


def malformed_requests():
    bad = [
        b"GARBAGE\r\n\r\n",
        b"GET\r\n\r\n",
        b"GET / HTTP/9.9\r\n\r\n",
        b"GET / HTTP/1.1\r\nNo colon here\r\n\r\n",
        b"GET / HTTP/1.1\r\nContent-Length: -4\r\n\r\n",
        b"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        b"\x00\xff\x16\x03\x01binary",
        b"GET /%zz HTTP/1.1\r\nHost: x\r\n\r\n",
    ]
    for raw in bad:
        with harness.connect() as c:
            c.send(raw)
            try:
                status = c.response()[0]
            except (OSError, ValueError, IndexError):
                status = None
        expect(status in (400, None), f"malformed {raw[:20]!r} refused ({status})")
    expect(fresh_ping() == "ok", "served after malformed requests")


def huge_headers():
    with harness.connect() as c:
        try:
            c.send(b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + b"a" * (4 << 20) + b"\r\n\r\n")
            status = c.response()[0]
        except OSError:
            status = None
    expect(status in (431, None), f"4 MB header refused ({status})")
    with harness.connect() as c:
        c.send(b"GET /qx-ping HTTP/1.1\r\nHost: x\r\n" +
               b"".join(b"X-H%d: v\r\n" % i for i in range(20000)) + b"\r\n")
        status = c.response()[0]
    expect(status in (200, 431), f"20000 header lines answered ({status})")
    expect(fresh_ping() == "ok", "served after huge headers")


def dripping_client():
    stop = threading.Event()
    request = b"GET /qx-ping HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"s" * 200 + b"\r\n\r\n"
    answers = []

    def drip():
        with harness.connect(timeout=60) as c:
            for byte in request:
                if stop.is_set():
                    return
                c.send(bytes([byte]))
                time.sleep(0.01)
            answers.append(c.response()[2])

    dripper = threading.Thread(target=drip)
    dripper.start()
    time.sleep(0.5)
    results = [fresh_ping() for _ in range(20)]
    expect(all(r == "ok" for r in results), "served while a client drips its request")
    dripper.join(timeout=30)
    stop.set()
    expect(answers == [b"Calimere Fennick"], "the dripping client is answered in the end")


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


HOSTILE = {
    # Announces a large body and sends a little of it.
    "slow body": (400, b"POST / HTTP/1.1\r\nHost: x\r\n"
                       b"Content-Length: 100000000\r\n\r\n" + b"b" * 100),
    # A header that is never finished, larger than a connection's own room.
    "endless header": (300, b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"s" * 40_000),
    # Asks twice for the document without gzip and never reads an answer.
    "never reads": (300, b"GET / HTTP/1.1\r\nHost: x\r\n\r\n" * 2),
}


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def settle(pid, limit=60.0):
    """Waits until the server has done what the connections asked of it (it
    uses under 5 % of a core over half a second), for at most `limit` s."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        before = cpu_seconds(pid)
        time.sleep(0.5)
        if cpu_seconds(pid) - before < 0.025:
            return


def hostile_connections(pid):
    """Prints the resident memory and fresh ping times with a thousand
    hostile connections open, and checks the memory bound."""
    held = []
    try:
        for kind, (count, raw) in HOSTILE.items():
            for _ in range(count):
                s = socket.socket()
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                s.connect(("127.0.0.1", harness.PORT))
                s.sendall(raw)
                held.append(s)
        settle(pid)
        pings = []
        for _ in range(20):
            started = time.monotonic()
            result = fresh_ping()
            pings.append((time.monotonic() - started) * 1000 if result == "ok" else float("inf"))
        rss = rss_mb(pid)
        print(f"     {len(held)} hostile connections: resident memory {rss:.1f} MB, "
              f"fresh /qx-ping median {statistics.median(pings):.1f} ms, "
              f"slowest {max(pings):.1f} ms")
        expect(all(p != float("inf") for p in pings), "fresh pings answered among hostile connections")
        expect(rss < MEMORY_BOUND_MB, f"resident memory under {MEMORY_BOUND_MB} MB ({rss:.1f} MB)")
    finally:
        for s in held:
            s.close()


def main():
    harness.enter_private_network()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
    opener = harness.Opener()
    server = harness.start(sys.argv[1], opener)
    try:
        harness.wait_serving()
        idle = idle_keep_alive_connections()
        malformed_requests()
        huge_headers()
        dripping_client()
        hostile_connections(server.pid)
        expect(fresh_ping() == "ok", "still serving with all of that going on")
        for c in idle:
            c.close()
    finally:
        harness.stop(server)
    if failures:
        print(f"{len(failures)} failed")
        sys.exit(1)


if __name__ == "__main__":
    main()
