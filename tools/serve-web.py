#!/usr/bin/env python3
"""Serves the page's folder on 127.0.0.1, on a free port unless one is given,
and says which address to open. Usage: serve-web.py FOLDER [PORT]

A bad port or one that cannot be had is one line on standard error: status 2
for a port that is no number from 1 to 65535, 1 for one taken or refused."""
import errno
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def end_headers(self):
        # A page made again is the one loaded next.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def fail(status, what):
    print(f"serve-web.py: {what}", file=sys.stderr)
    sys.exit(status)


def main():
    if len(sys.argv) not in (2, 3):
        fail(2, "usage: serve-web.py FOLDER [PORT]")
    folder = sys.argv[1]
    if not os.path.isfile(os.path.join(folder, "index.html")):
        fail(1, f"no page in {folder!r} (no index.html there)")
    port = 0
    if len(sys.argv) == 3:
        text = sys.argv[2]
        if not (text.isascii() and text.isdigit() and 1 <= int(text) <= 65535):
            fail(2, f"the port is a number from 1 to 65535, not {text!r}")
        port = int(text)
    handler = functools.partial(Handler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            fail(1, f"port {port} on 127.0.0.1 is taken: stop what serves there, "
                    "or give another port, or none for a free one")
        fail(1, f"cannot serve on 127.0.0.1 port {port}: {e.strerror}")
    with server:
        print(f"The show is at http://127.0.0.1:{server.server_address[1]}/ "
              "(Ctrl+C stops the server)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
