# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows executable under headless wine, in a private network namespace
and a throwaway wine prefix: it serves, answers /qx-ping and a gzip GET /,
opens the browser, and a second start ends at once."""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "launcher"))
import harness  # noqa: E402

failures = []


def expect(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def main():
    wine, executable = sys.argv[1], sys.argv[2]
    if not os.path.exists(executable):
        print(f"skipped: no Windows executable at {executable}")
        sys.exit(harness.SKIP)
    harness.enter_private_network()

    scratch = tempfile.mkdtemp(prefix="cf-wine-")
    opener = harness.Opener()
    env = dict(opener.env,
               HOME=os.path.join(scratch, "home"),
               WINEPREFIX=os.path.join(scratch, "prefix"),
               WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    os.makedirs(env["HOME"])
    wineserver = os.path.join(os.path.dirname(wine), "wineserver")
    try:
        subprocess.run([wine, "wineboot", "-i"], env=env, capture_output=True,
                       timeout=300)
        server = subprocess.Popen([wine, executable], env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            status, _, body = harness.wait_serving(timeout=120)
            expect((status, body) == (200, b"Calimere Fennick"), "/qx-ping answers the name")
            status, headers, body = harness.get("/", accept_encoding="gzip, deflate")
            expect(status == 200 and headers.get("content-encoding") == "gzip"
                   and headers.get("content-type") == "text/html; charset=utf-8"
                   and gzip.decompress(body).lstrip().startswith(b"<"),
                   "GET / sends the stored gzip document")
            expect(opener.wait_for(1, timeout=30) == [harness.BASE_URL],
                   "rundll32 opened the browser on the base URL")

            started = time.monotonic()
            second = subprocess.run([wine, executable], env=env, capture_output=True,
                                    timeout=60)
            took = time.monotonic() - started
            expect(second.returncode == 0 and second.stdout == b"",
                   f"a second start exits 0 without a line ({took:.1f} s)")
            expect(opener.wait_for(2, timeout=30) == [harness.BASE_URL] * 2,
                   "the second start opened the browser too")
            status, _, body = harness.get("/qx-ping")
            expect(body == b"Calimere Fennick", "the first instance still serves")
        finally:
            server.kill()
            server.wait()
            subprocess.run([wineserver, "-k"], env=env, capture_output=True)
            harness.wait_port_free(timeout=60)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failed")
        sys.exit(1)


if __name__ == "__main__":
    main()
