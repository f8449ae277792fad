#!/usr/bin/env python3
"""The show in one real terminal emulator under Xvfb, driven with real key
presses and releases (xdotool on the focused window), checked from
screenshots and from the program's own record of its frames.

    matrix.py VANTREL3 TERMINAL [REPORT]

TERMINAL: xterm kitty urxvt st alacritty xfce4-terminal konsole tmux-in-xterm
screen-in-xterm.
Exit 0 passed, 1 failed, 77 the terminal is not installed.
"""
import json
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

BIN = os.path.realpath(sys.argv[1])
NAME = sys.argv[2]
REPORT = sys.argv[3] if len(sys.argv) > 3 else None
FRAME_S = 1 / 70.086
# The keyboard's repeat, as the X server makes it for the terminals:
# REPEAT=delay/rate (ms, a second) for another, e.g. REPEAT=660/25.
_repeat = os.environ.get("REPEAT", "500/25").split("/")
REPEAT_DELAY_S = int(_repeat[0]) / 1000
REPEAT_RATE = int(_repeat[1])

# The VGA's 16 text colours, 8 bits a component.
VGA = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
       (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
       (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]

# xterm's own 16 colours, as it starts; the VGA's text colour i is its
# colour XTERM_INDEX[i].
XTERM_16 = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205),
            (0, 205, 205), (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0),
            (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
XTERM_INDEX = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]

FONT = "DejaVu Sans Mono"
# How each terminal is started on `job`, the window class to find, and
# whether it tells key releases (the keyboard protocol).
TERMINALS = {
    "xterm": (["xterm", "-geometry", "80x25", "-fa", FONT, "-fs", "9", "-e"], "xterm", False),
    "kitty": (["kitty", "-o", "initial_window_width=80c", "-o", "initial_window_height=25c",
               "-o", "remember_window_size=no", "-o", "font_size=9", "-o", "enable_audio_bell=no",
               "-o", "linux_display_server=x11"], "kitty", True),
    "urxvt": (["urxvt", "-geometry", "80x25", "-fn", "xft:" + FONT + ":size=9", "-e"], "URxvt",
              False),
    "st": (["st", "-g", "80x25", "-f", FONT + ":size=9", "-e"], "st", False),
    "alacritty": (["alacritty", "-o", "window.dimensions.columns=80", "-o",
                   "window.dimensions.lines=25", "-o", "font.size=9", "-e"], "Alacritty", False),
    "xfce4-terminal": (["xfce4-terminal", "--disable-server", "--geometry=80x25",
                        "--font=" + FONT + " 9", "--hide-menubar", "--hide-scrollbar", "-x"],
                       "Xfce4-terminal", False),
    "konsole": (["konsole", "--separate", "--hide-menubar", "--hide-tabbar", "--notransparency",
                 "-p", "TerminalColumns=80", "-p", "TerminalRows=25", "-p", "Font=" + FONT + ",9",
                 "-e"], "konsole", False),
    "tmux-in-xterm": (["xterm", "-geometry", "80x25", "-fa", FONT, "-fs", "9", "-e"], "xterm",
                      False),
    "screen-in-xterm": (["xterm", "-geometry", "80x25", "-fa", FONT, "-fs", "9", "-e"], "xterm",
                        False),
}
# Where the show can set neither the palette nor colours of its own: screen
# tells of 8 colours, and xterm's TERM of 8, so it passes on only xterm's 16.
OWN_16 = {"screen-in-xterm"}
# Pixels of the window that are not the terminal's cells: left, top, right,
# bottom (konsole: its toolbar, the focus frame, the scroll bar).
FRAME = {"konsole": (4, 34, 25, 2)}
# The program each runs the show in, where that is not the terminal itself.
INNER = {"tmux-in-xterm": "tmux", "screen-in-xterm": "screen"}

procs = []
work = tempfile.mkdtemp(prefix="vantrel-matrix-")
figures = {"terminal": NAME}
failures = []


def log(*a):
    print(f"[{NAME} {time.monotonic() - T0:6.2f}s]", *a, flush=True)


def check(ok, what):
    log(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)
    return ok


TMUX_SOCKET = "vantrel-matrix-%d" % os.getpid()
SCREEN_SESSION = "vantrel-matrix-%d" % os.getpid()


def cleanup():
    # Their servers have left the terminal's process group.
    if NAME == "tmux-in-xterm" and shutil.which("tmux"):
        subprocess.run(["tmux", "-L", TMUX_SOCKET, "kill-server"], capture_output=True, timeout=10)
    if NAME == "screen-in-xterm" and shutil.which("screen"):
        subprocess.run(["screen", "-S", SCREEN_SESSION, "-X", "quit"], capture_output=True,
                       timeout=10)
    for p in reversed(procs):
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            p.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
    shutil.rmtree(work, ignore_errors=True)


def die_with_parent():
    # Linux: the child gets SIGKILL when this driver goes, however it goes.
    import ctypes
    try:
        ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def start(cmd, **kw):
    p = subprocess.Popen(cmd, start_new_session=True, preexec_fn=die_with_parent, **kw)
    procs.append(p)
    return p


def run(cmd, timeout=10, **kw):
    return subprocess.run(cmd, timeout=timeout, capture_output=True, **kw)


def start_xvfb():
    r, w = os.pipe()
    start(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           "-noreset"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    deadline = time.monotonic() + 20
    data = b""
    while not data.endswith(b"\n") and time.monotonic() < deadline:
        import select
        if select.select([r], [], [], 1)[0]:
            chunk = os.read(r, 64)
            if not chunk:
                break
            data += chunk
    os.close(r)
    if not data.strip():
        raise SystemExit("Xvfb gave no display")
    return ":" + data.decode().strip()


# --- screenshots ------------------------------------------------------------

def shot(win):
    """The window as (width, height, rgb bytes), and the time it was asked for."""
    t = time.monotonic()
    out = run(["import", "-window", win, "-depth", "8", "ppm:-"], timeout=10).stdout
    # P6\nW H\n255\n
    parts = out.split(b"\n", 3)
    w, h = map(int, parts[1].split())
    px = parts[3][: w * h * 3]
    left, top, right, bottom = FRAME.get(NAME, (0, 0, 0, 0))
    if left or top or right or bottom:
        cw, ch = w - left - right, h - top - bottom
        px = b"".join(px[((top + y) * w + left) * 3:((top + y) * w + left + cw) * 3]
                      for y in range(ch))
        w, h = cw, ch
    return t, (w, h, px)


def save(img, name):
    """Kept for a look when KEEP names a folder."""
    keep = os.environ.get("KEEP")
    if not keep:
        return
    w, h, px = img
    os.makedirs(keep, exist_ok=True)
    path = os.path.join(keep, f"{NAME}-{name}.ppm")
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + px)
    run(["convert", path, path[:-4] + ".png"])
    os.unlink(path)


def brightness(img):
    w, h, px = img
    return sum(px[::7]) / max(1, len(px[::7]))


def histogram(img, step=2):
    w, h, px = img
    counts = {}
    for i in range(0, len(px) - 2, 3 * step):
        c = (px[i], px[i + 1], px[i + 2])
        counts[c] = counts.get(c, 0) + 1
    return counts


def near(a, b, tol):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def check_colours(img, expected_img, depth, what):
    """The shot in the colours of the program's own picture: each colour
    that covers much of the shot is one of the picture's, and the picture's
    main colours are all there (shading glyphs blend, so only main ones)."""
    expected = histogram(expected_img)
    got = histogram(img)
    te, tg = sum(expected.values()), sum(got.values())
    tol = 8 if depth == 24 else 60
    palette = [c for c, n in expected.items() if n > te * 0.0005]
    main_colours = [c for c, n in expected.items() if n > te * 0.01]
    def blend(c):
        # A shading glyph drawn as a mix of its two colours.
        for a in palette:
            for b in palette:
                d = [x - y for x, y in zip(a, b)]
                dd = sum(x * x for x in d)
                if dd == 0:
                    continue
                k = sum((x - y) * z for x, y, z in zip(c, b, d)) / dd
                if 0 <= k <= 1 and near(c, [y + k * z for y, z in zip(b, d)], tol):
                    return True
        return False
    strange = [c for c, n in got.items() if n > tg * 0.003
               and not any(near(c, e, tol) for e in palette) and not blend(c)]
    missing = [c for c in main_colours
               if sum(n for g, n in got.items() if near(g, c, tol)) <= tg * 0.001]
    figures[what + " colours"] = len(main_colours)
    check(not strange and not missing, f"{what} in its {len(main_colours)} main colours"
          + (f" (missing {missing})" if missing else "")
          + (f" (not its own {strange})" if strange else ""))


def ppm_of_png(png):
    out = run(["convert", png, "-depth", "8", "ppm:-"]).stdout
    parts = out.split(b"\n", 3)
    w, h = map(int, parts[1].split())
    px = parts[3][: w * h * 3]
    if NAME in OWN_16:
        # The picture as the terminal's own 16 show it.
        own = {bytes(VGA[i]): bytes(XTERM_16[XTERM_INDEX[i]]) for i in range(16)}
        px = b"".join(own.get(px[i:i + 3], px[i:i + 3]) for i in range(0, len(px), 3))
    return (w, h, px)


# --- the program's record ---------------------------------------------------

def frames():
    path = os.path.join(work, "present.log")
    out = []
    try:
        with open(path) as f:
            for line in f:
                if line.startswith("#"):
                    figures["found"] = line[1:].strip()
                    continue
                p = line.split()
                if len(p) != 29:
                    continue
                out.append((int(p[0]), int(p[1]) / 1e9, int(p[2]), int(p[3]), p[4:]))
    except FileNotFoundError:
        pass
    return out


def key_events(name):
    """(host time, action) of each event the terminal told of key `name`
    (e.g. e050), as the program read them: where releases are exact."""
    out = []
    try:
        with open(os.path.join(work, "present.log")) as f:
            for line in f:
                p = line.split()
                if len(p) == 4 and p[0] == "key" and p[3] == name:
                    out.append((int(p[1]) / 1e9, p[2]))
    except FileNotFoundError:
        pass
    return out


def shift(a, b):
    """Rows the window (rows 0-19) moved from frame a to frame b."""
    ra, rb = a[4][:20], b[4][:20]
    if ra == rb:
        return 0
    for k in range(1, 20):
        for s in (k, -k):
            lo, hi = max(0, -s), min(20, 20 - s)
            if hi - lo >= 8 and all(rb[r] == ra[r + s] for r in range(lo, hi)):
                return s
    return None  # a new screen


def moves(since, until=None):
    """(host time, rows) of each frame that moved the window after since."""
    fs = [f for f in frames() if f[1] >= since and (until is None or f[1] <= until)]
    return [(b[1], k) for a, b in zip(fs, fs[1:]) for k in [shift(a, b)] if k]


def moved(since, until=None):
    """Rows moved, the first and last time of a move, after host time since."""
    ms = moves(since, until)
    if not ms:
        return 0, None, None
    return sum(k for _, k in ms), ms[0][0], ms[-1][0]


def wait_still(seconds=0.4, timeout=10):
    """Until the frames have stopped changing for `seconds`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        fs = frames()
        if fs:
            last = fs[-1]
            changed = [f for f in fs if f[4] != last[4] or f[3] != last[3]]
            since = changed[-1][1] if changed else fs[0][1]
            if time.monotonic() - since >= seconds:
                return True
        time.sleep(0.05)
    return False


def key(action, name, win):
    run(["xdotool", action, name])


def tap(name, win, seconds=0.03):
    # One xdotool for both, so that the press lasts what it should; --delay 0:
    # its own pause after each key would lengthen the press by 12 ms.
    run(["xdotool", "keydown", "--delay", "0", name, "sleep", str(seconds),
         "keyup", "--delay", "0", name])


# --- the run ----------------------------------------------------------------

def main():
    if NAME not in TERMINALS:
        raise SystemExit("unknown terminal " + NAME)
    cmd, klass, exact = TERMINALS[NAME]
    exe = cmd[0]
    for program in (exe, INNER.get(NAME, exe)):
        if shutil.which(program) is None:
            print(program, "is not installed")
            return 77
    display = start_xvfb()
    os.environ["DISPLAY"] = display
    os.environ.pop("COLORTERM", None)
    os.environ["LIBGL_ALWAYS_SOFTWARE"] = "1"
    os.environ["LANG"] = os.environ["LC_ALL"] = "C.UTF-8"
    run(["xset", "r", "rate", str(int(REPEAT_DELAY_S * 1000)), str(REPEAT_RATE)])

    job = os.path.join(work, "job.sh")
    with open(job, "w") as f:
        f.write(f"""#!/bin/bash
cd {work}
# Some terminals (VTE) set the pty's modes (IUTF8) just after starting us.
sleep 0.5
stty -g > stty.before
echo "$TERM $COLORTERM" > term
# Bounded, should this driver die without ending it.
VANTREL_PRESENT_LOG={work}/present.log timeout --foreground -s KILL 90 {BIN} 2> stderr
echo $? > status
stty -g > stty.after
# Whatever was typed during the show and reached us.
read -r -t 1 typed
printf '%s' "$typed" > typed
# Where the terminal's cursor is: the prompt's row.
printf '\\e[6n'
IFS='[;' read -r -s -d R -t 2 pre row col
printf '%s %s' "$row" "$col" > cursor
printf '\\e[32m$ \\e[0m'
touch done
sleep 30
""")
    os.chmod(job, 0o755)
    if NAME == "tmux-in-xterm":
        conf = os.path.join(work, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g default-terminal tmux-256color\nset -g status off\n"
                    "set -s escape-time 10\n")
        argv = cmd + ["tmux", "-L", TMUX_SOCKET, "-f", conf, "new-session", job]
    elif NAME == "screen-in-xterm":
        conf = os.path.join(work, "screenrc")
        with open(conf, "w") as f:
            # As tmux: an Esc is not held back waiting for more.
            f.write("startup_message off\nmaptimeout 10\n")
        argv = cmd + ["screen", "-S", SCREEN_SESSION, "-c", conf, job]
    else:
        argv = cmd + [job]
    env = dict(os.environ)
    # Sockets a terminal leaves when it is killed (alacritty's), here and
    # not in /tmp.
    env["XDG_RUNTIME_DIR"] = os.path.join(work, "run")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    if NAME == "konsole":
        # No settings of the user's, no session bus of the desktop's.
        for var in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                    "XDG_RUNTIME_DIR"):
            env[var] = os.path.join(work, "home")
        os.makedirs(env["HOME"], mode=0o700, exist_ok=True)
        env["QT_QPA_PLATFORM"] = "xcb"
        argv = ["dbus-run-session", "--"] + argv if shutil.which("dbus-run-session") else argv
    if NAME == "xfce4-terminal":
        env["NO_AT_BRIDGE"] = "1"
        argv = ["dbus-run-session", "--"] + argv if shutil.which("dbus-run-session") else argv
    term = start(argv, env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "term.err"), "w"))

    deadline = time.monotonic() + 20
    win = None
    while time.monotonic() < deadline and win is None:
        r = run(["xdotool", "search", "--onlyvisible", "--class", klass])
        ids = r.stdout.split()
        if ids:
            win = ids[-1].decode()
        else:
            time.sleep(0.2)
        if term.poll() is not None and win is None:
            break
    if not check(win is not None, "the terminal's window came up"):
        log(open(os.path.join(work, "term.err")).read()[-2000:])
        return 1
    run(["xdotool", "windowfocus", "--sync", win])

    # The colours the program finds: 24 bits where COLORTERM says so.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not os.path.exists(os.path.join(work, "term")):
        time.sleep(0.05)
    try:
        told = open(os.path.join(work, "term")).read().split()
    except FileNotFoundError:
        told = []
    depth = 24 if "truecolor" in told[1:] or "24bit" in told[1:] else 8
    figures["TERM"] = told[0] if told else None
    figures["depth"] = depth

    # The title's fade-in: its end from the record, the title on screen from
    # shots taken all along.
    deadline = time.monotonic() + 20
    fade_end = None
    shots = []
    while time.monotonic() < deadline:
        t, img = shot(win)
        shots.append((t, brightness(img)))
        fs = frames()
        top = max((f[3] for f in fs), default=0)
        seen_dark = False
        for f in fs:
            if f[3] == 0:
                seen_dark = True
            elif seen_dark and f[3] == top and top > 0:
                later = [g for g in fs if g[1] > f[1] + 0.1]
                if later and all(g[3] == top for g in later):
                    fade_end = f[1]
                break
        if fade_end is not None and any(b > 12 and u >= fade_end for u, b in shots):
            break
        time.sleep(0.01)
    if not check(fade_end is not None, "the title faded in (the record)"):
        return 1
    visible = [u for u, b in shots if b > 12 and u >= fade_end]
    title_after = None if not visible else visible[0] - fade_end
    # Seen before the fade's end already: as good as at once.
    if visible and any(b > 12 for u, b in shots if u < fade_end):
        title_after = 0.0
    # How soon is the host's to give: a figure (tests/bench/terminal/held-keys.sh).
    figures["title_after_fade_s"] = title_after if title_after is None else round(title_after, 3)
    check(title_after is not None,
          f"the title visible {figures['title_after_fade_s']} s after the fade-in's end")
    time.sleep(0.3)
    _, full = shot(win)
    full_b = brightness(full)

    # On to the first document; shots through the fade-out.
    run(["xdotool", "key", "space"])
    levels = []
    t0 = time.monotonic()
    while time.monotonic() < t0 + 0.6:
        _, img = shot(win)
        levels.append(brightness(img))
    middle = [b for b in levels if 0.15 * full_b < b < 0.85 * full_b]
    figures["fade_shots"] = [round(b / full_b, 2) for b in levels]
    check(bool(middle), "a fade's middle frame between black and full colour")

    # Document 1 once its drop-in and rewind are over.
    time.sleep(1.0)
    check(wait_still(0.5, 10), "document 1 stands still")
    _, doc = shot(win)
    save(doc, "document")
    headless = os.path.join(work, "doc1.png")
    run([BIN, "--headless", "--keys", "wait 60 tap Space wait 400", "--png", headless])
    check_colours(doc, ppm_of_png(headless), depth, "document 1")

    # A tap of Down, a press of 30 ms. Where releases are exact, one row for
    # the press's own pass and one for each retrace while down: for t ms
    # down, ceil(t * 70.086 / 1000) give or take one, t as long as the
    # terminal said (a busy terminal passes the release on late), and at
    # least the 15 ms the program keeps a key down. Elsewhere a press
    # without repeats is one row. Then PgDn.
    t = time.monotonic()
    tap("Down", win, 0.03)
    time.sleep(0.8)
    rows, _, _ = moved(t)
    figures["rows_per_tap"] = rows
    fewest, most = 1, 1
    if exact:
        told = [e for e in key_events("e050") if e[0] >= t]
        press = next((u for u, a in told if a == "press"), None)
        release = next((u for u, a in told if a == "release"), None)
        if not check(press is not None and release is not None and release >= press,
                     "the terminal told the tap's press and release"):
            return 1
        held = max(release - press, 0.015)
        figures["tap_down_s"] = round(release - press, 4)
        n = math.ceil(held / FRAME_S)
        fewest, most = max(1, n - 1), n + 1
    check(fewest <= rows <= most, f"a tap of Down moved {rows} rows ({fewest} to {most})")
    t = time.monotonic()
    tap("Next", win, 0.03)
    time.sleep(1.0)
    rows, _, _ = moved(t)
    figures["rows_per_pgdn"] = rows
    check(rows == 20, f"PgDn moved {rows} rows")

    # A reader's taps: ten of Down 0.8 s apart. Without releases each is one
    # row, though every second one comes when a repeat could.
    if not exact:
        starts = []
        for _ in range(10):
            starts.append(time.monotonic())
            tap("Down", win, 0.03)
            time.sleep(max(0.0, starts[-1] + 0.8 - time.monotonic()))
        time.sleep(0.2)
        ms = moves(starts[0])
        per_tap = [sum(k for u, k in ms if a <= u < b)
                   for a, b in zip(starts, starts[1:] + [math.inf])]
        figures["rows_per_tap_of_ten"] = per_tap
        check(per_tap == [1] * 10, f"ten taps of Down 0.8 s apart moved {per_tap} rows")

    # A reader's quick taps: ten of Down at 10, 11 and 12 a second, before
    # any hold, each from the top. Without releases each is one row,
    # though they come as fast as a slow repeat would; one xdotool for all
    # ten, so that they come when they should.
    for per_s in (10, 11, 12):
        run(["xdotool", "key", "Home"])
        time.sleep(0.3)
        wait_still(0.4, 10)
        gap = 1 / per_s
        steps = []
        for i in range(10):
            steps += ["keydown", "--delay", "0", "Down", "sleep", "0.03",
                      "keyup", "--delay", "0", "Down"]
            if i < 9:
                steps += ["sleep", "%.3f" % (gap - 0.03)]
        t = time.monotonic()
        run(["xdotool"] + steps)
        time.sleep(0.6)
        rows, _, _ = moved(t)
        figures[f"rows_of_ten_taps_{per_s}_a_s"] = rows
        fewest, most = 10, 10
        if exact:
            told = [e for e in key_events("e050") if e[0] >= t]
            presses = [u for u, a in told if a == "press"]
            releases = [u for u, a in told if a == "release"]
            if not check(len(presses) == 10 and len(releases) == 10,
                         f"the terminal told ten presses and releases at {per_s} a second"):
                return 1
            ns = [math.ceil(max(r - p, 0.015) / FRAME_S) for p, r in zip(presses, releases)]
            fewest, most = sum(max(1, n - 1) for n in ns), sum(n + 1 for n in ns)
        check(fewest <= rows <= most,
              f"ten taps of Down at {per_s} a second moved {rows} rows ({fewest} to {most})")

    # The longest document: a 2.0 s hold of Down from its first page.
    for _ in range(2):
        run(["xdotool", "key", "Escape"])
        time.sleep(1.0)
        wait_still(0.5, 10)
    t = time.monotonic()
    key("keydown", "Down", win)
    time.sleep(2.0)
    key("keyup", "Down", win)
    released = time.monotonic()
    time.sleep(0.5)
    rows, _, _ = moved(t)
    # From the first move to the last, or to the release.
    steady_rows, sfirst, slast = moved(t + 0.75, released)
    steady = (steady_rows - 1) / (slast - sfirst) if sfirst and slast and slast > sfirst else 0
    figures["rows_in_2s_hold"] = rows
    figures["rows_per_s_held"] = round(steady, 1)
    # From the press to the first of ten moves of one row a frame each.
    ms = moves(t, released)
    scrolling = next((i for i in range(len(ms) - 9)
                      if all(k == 1 and u - v < 1.5 * FRAME_S
                             for (u, k), (v, _) in zip(ms[i + 1:i + 10], ms[i:i + 9]))), None)
    figures["hold_scrolls_after_s"] = (None if scrolling is None
                                       else round(ms[scrolling][0] - ms[0][0], 3))
    # Where releases are exact the key scrolls from its press to its release
    # as the terminal told them, a row a frame, to the end of the longest
    # document (114 rows below its first page). Elsewhere one row for the
    # press and one for the first of the terminal's repeats (after X's
    # delay), then a row a frame from the second on while the repeats come:
    # how many a second hangs on when the host lets X and the terminal send
    # them, so that rate is a figure (tests/bench/terminal/held-keys.sh),
    # and here only that the hold went on past its first repeat.
    end = 114
    if exact:
        told = [e for e in key_events("e050") if t <= e[0] <= released + 0.5]
        press = next((u for u, a in told if a == "press"), None)
        release = next((u for u, a in reversed(told) if a == "release"), None)
        if not check(press is not None and release is not None and release >= press,
                     "the terminal told the hold's press and release"):
            return 1
        figures["hold_down_s"] = round(release - press, 4)
        n = math.ceil((release - press) / FRAME_S)
        fewest, most = min(end, max(1, n - 1)), min(end, n + 1)
    else:
        fewest, most = 3, end
    check(fewest <= rows <= most, f"a 2.0 s hold of Down moved {rows} rows ({fewest} to {most})")
    _, _, after = moved(released)
    stop_after = (after - released) if after else 0
    figures["stop_after_release_s"] = round(stop_after, 3)

    # To the end picture; keys typed meanwhile must not reach the shell.
    run(["xdotool", "key", "Escape"])
    time.sleep(0.1)
    run(["xdotool", "type", "--delay", "30", "xyz"])
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline and not os.path.exists(os.path.join(work, "done")):
        time.sleep(0.1)
    if not check(os.path.exists(os.path.join(work, "done")), "the show returned to the shell"):
        return 1
    time.sleep(0.5)
    _, end = shot(win)
    save(end, "end")

    def read(name):
        try:
            return open(os.path.join(work, name)).read().strip()
        except FileNotFoundError:
            return None
    check(read("status") == "0", f"exit status {read('status')} ({read('stderr')})")
    check(read("stty.before") == read("stty.after"),
          f"stty -g as before ({read('stty.before')} / {read('stty.after')})")
    check(read("typed") == "", f"nothing typed reached the shell ({read('typed')!r})")
    check(read("cursor") == "20 1", f"the prompt on row 20 (cursor at {read('cursor')})")

    # The end picture and the farewell, from the shot.
    headless = os.path.join(work, "end.png")
    run([BIN, "--headless", "--keys",
         "wait 60 tap Space wait 400 tap Esc wait 400 tap Esc wait 400 tap Esc wait 100",
         "--png", headless])
    exp_img = ppm_of_png(headless)
    w, h, px = end
    ew, eh, epx = exp_img
    # Rows of the shot with text in them, away from the window's border.
    row_bands = []
    for y in range(h):
        line = px[y * w * 3 + w * 3 // 20:(y + 1) * w * 3 - w * 3 // 20]
        row_bands.append(any(v > 60 for v in line[::3 * 2]))
    bands, in_band = [], False
    for y, lit in enumerate(row_bands):
        if lit and not in_band:
            bands.append([y, y])
        if lit:
            bands[-1][1] = y
        in_band = lit
    figures["text_bands"] = len(bands)
    # Exact where the terminal has 24-bit colour, else the nearest of 256:
    # never the terminal's own 16 once they are put back.
    top = lambda img: (img[0], img[1] * 16 // 25, img[2][: img[0] * (img[1] * 16 // 25) * 3])
    check_colours(top(end), top(exp_img), depth, "the end picture")
    # The farewell: on row 19, right above the prompt (row 20, from the cursor).
    cell = h / 25
    farewell = [b for b in bands if 18 * cell - 2 <= (b[0] + b[1]) / 2 <= 19 * cell + 2]
    check(bool(farewell), "the farewell on row 19")
    return 1 if failures else 0


def on_signal(sig, frame):
    raise SystemExit(f"stopped by signal {sig}")


# Well inside ctest's own time-out, so that the clean-up always runs.
signal.signal(signal.SIGTERM, on_signal)
signal.signal(signal.SIGALRM, on_signal)
signal.alarm(100)
T0 = time.monotonic()
status = 1
try:
    status = main()
except (Exception, SystemExit) as e:  # a hang or a tool that failed: say what
    check(False, f"{type(e).__name__}: {e}")
finally:
    figures["failures"] = failures
    log(json.dumps(figures))
    if REPORT:
        with open(REPORT, "w") as f:
            json.dump(figures, f)
    cleanup()
sys.exit(status)
