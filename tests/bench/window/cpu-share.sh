#!/usr/bin/env bash
# The window's cost on an X server of its own (Xvfb, software GL): the CPU
# share of vantrel3 (user + system, of one core) while it waits at the title
# and while a document scrolls (Down and Up held in turn), and the frames
# it showed while scrolling.
# Usage: tests/bench/window/cpu-share.sh [path/to/vantrel3] [extra environment...]
set -euo pipefail
binary=${1:-build/app/vantrel3}
shift || true
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
show=
trap '[ -n "$show" ] && kill $show 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

env "$@" VANTREL_PRESENT_LOG="$work/presents" "$binary" --window 2>"$work/stderr" &
show=$!
for _ in $(seq 100); do xdotool search --pid $show >/dev/null 2>&1 && break; sleep 0.1; done
window=$(xdotool search --pid $show | head -1)
xdotool windowfocus --sync "$window"
ticks() { awk '{print $14 + $15}' "/proc/$show/stat"; }
share() { awk -v t="$1" -v s="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.2f%%", t / hz / s * 100}'; }

sleep 3  # the fade-in is over
before=$(ticks); sleep 10; after=$(ticks)
echo "waiting at the title, 10 s: $(share $((after - before)) 10) of one core"

xdotool key Return
sleep 2  # the document has faded in
lines_before=$(wc -l <"$work/presents")
before=$(ticks)
for _ in 1 2 3 4; do
  xdotool keydown Down; sleep 1; xdotool keyup Down
  xdotool keydown Up; sleep 1; xdotool keyup Up
done
after=$(ticks)
lines_after=$(wc -l <"$work/presents")
echo "scrolling, 8 s: $(share $((after - before)) 8) of one core;" \
  "$((lines_after - lines_before)) frames shown"
kill -TERM $show
wait $show 2>/dev/null || true
show=
