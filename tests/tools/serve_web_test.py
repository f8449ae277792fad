#!/usr/bin/env python3
"""serve-web.py: a port it cannot use is one line and a status, no traceback;
a port it can use serves the folder and says where."""
import os
import socket
import subprocess
import sys
import tempfile
import urllib.request

SERVE = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(*args):
    return subprocess.run([sys.executable, SERVE, *args], capture_output=True, text=True,
                          timeout=20, stdin=subprocess.DEVNULL)


with tempfile.TemporaryDirectory() as folder:
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write("<p>the page</p>")
    taken = socket.socket()
    taken.bind(("127.0.0.1", 0))
    taken.listen(1)
    port = taken.getsockname()[1]
    cases = [
        ((folder, "80a"), 2, "serve-web.py: the port is a number from 1 to 65535, not '80a'\n"),
        ((folder, "-1"), 2, "serve-web.py: the port is a number from 1 to 65535, not '-1'\n"),
        ((folder, "65536"), 2, "serve-web.py: the port is a number from 1 to 65535, not '65536'\n"),
        ((folder, "٣"), 2, "serve-web.py: the port is a number from 1 to 65535, not '٣'\n"),
        ((folder, str(port)), 1,
         f"serve-web.py: port {port} on 127.0.0.1 is taken: stop what serves there, "
         "or give another port, or none for a free one\n"),
        ((os.path.join(folder, "none"),), 1,
         f"serve-web.py: no page in '{os.path.join(folder, 'none')}' (no index.html there)\n"),
        ((), 2, "serve-web.py: usage: serve-web.py FOLDER [PORT]\n"),
    ]
    for args, status, err in cases:
        r = run(*args)
        check(r.returncode == status, f"{args}: status {r.returncode}, not {status}")
        check(r.stderr == err, f"{args}: said {r.stderr!r}, not {err!r}")
        check(r.stdout == "", f"{args}: printed {r.stdout!r}")
    taken.close()

    # A free port of its own: the address it names serves the folder.
    p = subprocess.Popen([sys.executable, SERVE, folder], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
    try:
        line = p.stdout.readline()
        check(line.startswith("The show is at http://127.0.0.1:"), f"said {line!r}")
        url = line.split()[4]
        with urllib.request.urlopen(url, timeout=10) as response:
            check(response.read() == b"<p>the page</p>", "not the folder's index.html")
            check(response.headers["Cache-Control"] == "no-cache", "cached")
    finally:
        p.terminate()
        p.wait(timeout=10)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
