#!/usr/bin/env bash
# VANTREL3.COM in a DOS emulator (DOSBox) on an X server of its own (Xvfb):
# VTCHECK.COM runs the show and announces every rest with a file RESTn on the
# mounted drive; xdotool types the next key (down, then up) into the emulator's
# window; at the end rest_compare checks VTCHECK.DAT against the stand-in.
# Every wait is bounded; DOSBox and Xvfb are ended on every way out.
# With --no-key the show starts from the start-up lines before any key is
# typed, as DOSBox users start it: the keyboard port then holds 00h, and the
# title must still wait for the first key.
# With --floppy IMG the show runs as A:\VANTREL3.COM from a copy of that
# floppy image, mounted as DOSBox mounts one (imgmount).
# Usage: [SHOTS=DIR] emulator_test.sh [--no-key] [--floppy IMG] VANTREL3.COM VTCHECK.COM rest_compare
set -euo pipefail
start_key=Return checker_tail='' compare_options=() floppy=''
while [ $# -gt 3 ]; do
  case $1 in
    --no-key) start_key='' checker_tail="$checker_tail /N" compare_options=(--port-at-start 00) ;;
    --floppy) floppy=$2; shift ;;
    *) echo "emulator_test.sh: unknown option $1"; exit 2 ;;
  esac
  shift
done
program=$1 checker=$2 compare=$3

work=$(mktemp -d)
xvfb='' dosbox='' spare_xvfb=''
cleanup() {
  for pid in $dosbox $xvfb $spare_xvfb; do kill "$pid" 2>/dev/null || true; done
  for pid in $dosbox $xvfb $spare_xvfb; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  [ -n "${KEEP_WORK:-}" ] && cp -r "$work" "$KEEP_WORK"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "emulator check: $*"
  [ -s "$work/dosbox.log" ] && sed 's/^/  dosbox: /' "$work/dosbox.log" | tail -20
  exit 1
}

# wait_for SECONDS TEST...: until the test holds, at most SECONDS, and never
# past the whole check's deadline (well inside CTest's time-out, so that the
# clean-up always runs).
deadline=$((SECONDS + 100))
wait_for() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    [ -n "$dosbox" ] && ! kill -0 "$dosbox" 2>/dev/null && return 1
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
  return 1
}

mkdir "$work/c"
cp "$program" "$work/c/VANTREL3.COM"
cp "$checker" "$work/c/VTCHECK.COM"
mount_floppy=''
if [ -n "$floppy" ]; then
  cp "$floppy" "$work/a.img"
  mount_floppy="imgmount a \"$work/a.img\" -t floppy"
  checker_tail="$checker_tail A:\\VANTREL3.COM"
fi
cat >"$work/dosbox.conf" <<CONF
[sdl]
usescancodes=false
[dosbox]
memsize=4
[cpu]
core=normal
cycles=fixed 20000
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$work/c"
$mount_floppy
c:
VTCHECK.COM$checker_tail
exit
CONF

. "$(dirname "$0")/free-display.sh"

# start_emulator: Xvfb, then DOSBox on it, until VTCHECK.COM is ready. A
# server that took the number just before ours did is a failed start, and
# both start again on another number, five times at most and a little later
# each time; a server of ours that lost the race keeps its number until the
# end.
start_emulator() {
  local attempt
  for attempt in 1 2 3 4 5; do
    DISPLAY=:$(free_display) || fail "no free display number"
    export DISPLAY
    # -noreset: DOSBox's SDL opens the display, closes it and at once opens
    # it again; a server that resets as its last client goes, slowly on a
    # loaded host, refuses the second.
    Xvfb "$DISPLAY" -screen 0 800x600x24 -nolisten tcp -noreset 2>/dev/null &
    xvfb=$!
    if wait_for 10 eval 'xdotool getmouselocation >/dev/null 2>&1 || ! kill -0 $xvfb 2>/dev/null' &&
      kill -0 "$xvfb" 2>/dev/null; then
      SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" -noconsole \
        >"$work/dosbox.log" 2>&1 &
      dosbox=$!
      wait_for 30 test -e "$work/c/READY" && return 0
      kill -0 "$dosbox" 2>/dev/null && fail "VTCHECK.COM did not start"
      grep -q "Couldn't open X11 display" "$work/dosbox.log" || fail "DOSBox ended at once"
      echo "DOSBox could not open $DISPLAY (attempt $attempt)"
    elif kill -0 "$xvfb" 2>/dev/null; then
      echo "no connection to Xvfb on $DISPLAY (attempt $attempt)"
    else
      echo "Xvfb could not take $DISPLAY (attempt $attempt)"
    fi
    spare_xvfb="$spare_xvfb $xvfb"
    dosbox='' xvfb=''
    # What kept the display from DOSBox may pass: a loaded host's X server
    # is given longer each time.
    sleep "$attempt"
  done
  fail "DOSBox could not open a display"
}

start_emulator
window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$dosbox" | head -1) ||
  fail "no DOSBox window"
# Keys go to the window under the pointer; there is no window manager.
xdotool mousemove --window "$window" 100 100

type_key() {
  [ $SECONDS -lt $deadline ] || fail "out of time before $1"
  timeout 10 xdotool keydown "$1" sleep 0.05 keyup "$1" || fail "xdotool could not type $1"
}

# The key that starts the show, as typing its name would.
[ -z "$start_key" ] || type_key "$start_key"
n=0
for key in $("$compare" --keys); do
  n=$((n + 1))
  wait_for 40 test -e "$work/c/REST$n" || fail "no rest $n before $key"
  # SHOTS=DIR: the emulator's window at every rest, to look at.
  [ -z "${SHOTS:-}" ] || import -window "$window" "$SHOTS/rest$n.png"
  type_key "$key"
done
wait_for 40 test -e "$work/c/VTCHECK.DAT" || fail "no VTCHECK.DAT after the show"
wait_for 20 eval '! kill -0 $dosbox 2>/dev/null' || fail "DOSBox did not quit"
"$compare" "${compare_options[@]}" "$work/c/VTCHECK.DAT"
