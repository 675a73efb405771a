# SPDX-License-Identifier: GPL-3.0-or-later
"""Running the built launcher over real sockets, in a private network
namespace so the fixed port is ours alone."""

import os
import socket
import subprocess
import sys
import tempfile
import time

PORT = 18524
BASE_URL = "http://127.0.0.1:18524/"
SKIP = 77  # ctest's SKIP_RETURN_CODE for these scripts


def enter_private_network():
    """Re-runs the calling script inside `unshare -n` with loopback up, or
    exits with SKIP when namespaces are not available here."""
    if os.environ.get("CF_PRIVATE_NETWORK") == "1":
        return
    probe = subprocess.run(["unshare", "-n", "true"], capture_output=True)
    if probe.returncode != 0:
        print("skipped: unshare -n is not permitted here:",
              probe.stderr.decode(errors="replace").strip())
        sys.exit(SKIP)
    env = dict(os.environ, CF_PRIVATE_NETWORK="1")
    command = 'ip link set lo up && exec "$@"'
    result = subprocess.run(
        ["unshare", "-n", "sh", "-c", command, "sh", sys.executable, *sys.argv],
        env=env)
    sys.exit(result.returncode)


class Opener:
    """A stand-in `xdg-open` first on PATH that records each URL it gets."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="cf-opener-")
        self.log = os.path.join(self.dir, "opened")
        script = os.path.join(self.dir, "xdg-open")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nls -l /proc/$$/fd >> "$CF_OPENED_LOG.fds" 2>&1\n'
                    'printf "%s\\n" "$*" >> "$CF_OPENED_LOG"\n')
        os.chmod(script, 0o755)
        self.env = dict(os.environ, CF_OPENED_LOG=self.log,
                        PATH=self.dir + os.pathsep + os.environ["PATH"])

    def opened(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def inherited_sockets(self):
        """Sockets the opener was started with: a browser that lives on
        with them would keep the port after the launcher ends."""
        try:
            with open(self.log + ".fds") as f:
                return [line for line in f if "socket:" in line]
        except FileNotFoundError:
            return []

    def wait_for(self, count, timeout=3.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and len(self.opened()) < count:
            time.sleep(0.02)
        return self.opened()


def start(executable, opener):
    return subprocess.Popen([executable], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=opener.env)


def read_line(stream, timeout=5.0):
    import select
    ready, _, _ = select.select([stream], [], [], timeout)
    return stream.readline().decode() if ready else ""


class Connection:
    """A client connection that reads responses one at a time, so pipelined
    answers are kept apart."""

    def __init__(self, timeout=5.0):
        self.socket = socket.create_connection(("127.0.0.1", PORT), timeout=timeout)
        self.socket.settimeout(timeout)
        self.reader = self.socket.makefile("rb")

    def __enter__(self):
        return self

    def __exit__(self, *args):
        self.close()

    def close(self):
        self.reader.close()
        self.socket.close()

    def send(self, raw):
        self.socket.sendall(raw)

    def response(self, head=False):
        """(status, headers with lower-case names, body)."""
        status_line = self.reader.readline()
        if not status_line:
            raise ConnectionError("closed before an answer")
        status = int(status_line.split(b" ")[1])
        headers = {}
        while True:
            line = self.reader.readline()
            if line in (b"\r\n", b""):
                break
            name, _, value = line.decode("latin-1").partition(":")
            headers[name.strip().lower()] = value.strip()
        length = 0 if head else int(headers.get("content-length", "0"))
        body = self.reader.read(length)
        if len(body) < length:
            raise ConnectionError("closed inside the body")
        return status, headers, body

    def request(self, raw, head=False):
        self.send(raw)
        return self.response(head)


def connect(timeout=5.0):
    return Connection(timeout)


def get(path, accept_encoding=None, timeout=5.0):
    with connect(timeout) as c:
        extra = f"Accept-Encoding: {accept_encoding}\r\n" if accept_encoding else ""
        raw = f"GET {path} HTTP/1.1\r\nHost: x\r\n{extra}Connection: close\r\n\r\n"
        return c.request(raw.encode())


def wait_serving(timeout=5.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            return get("/qx-ping", timeout=1.0)
        except OSError:
            time.sleep(0.02)
    raise TimeoutError("the launcher never answered /qx-ping")


def wait_port_free(timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            connect(0.2).close()
            time.sleep(0.05)
        except OSError:
            return
    raise TimeoutError("port 18524 stays taken")


def stop(process):
    process.kill()
    process.wait()
    wait_port_free()
