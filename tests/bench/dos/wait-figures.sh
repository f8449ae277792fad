#!/usr/bin/env bash
# The cost of waiting at the title, on one X server of its own (Xvfb): CPU
# time over 20 s of DOSBox running VANTREL3.COM (the emulator's own settings
# but for the keyboard mapping, and with the cycles given), then of the
# stand-in in a window.
# Usage: tests/bench/dos/wait-figures.sh [VANTREL3.COM [vantrel3 [CYCLES]]]
set -euo pipefail
com=${1:-build/dos/VANTREL3.COM}
binary=${2:-build/app/vantrel3}
cycles=${3:-auto}
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
. "$(dirname "$0")/../../dos/free-display.sh"
DISPLAY=:$(free_display)
export DISPLAY
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
measure() {  # PID WHAT
  local before after
  before=$(ticks "$1")
  sleep 20
  after=$(ticks "$1")
  echo "$2, CPU at the title over 20 s: $(awk -v t=$((after - before)) \
    -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.2f s (%.1f%% of one core)", t / hz, t / hz * 5}')"
}

. "$(dirname "$0")/dosbox-title.sh"
dosbox_at_title "$com" "$cycles" "$work"
pids+=($dosbox)
measure "$dosbox" "DOSBox (cycles=$cycles) running VANTREL3.COM"
# SHOT=FILE: a picture of the screen at the end of the wait, to see the title.
[ -n "${SHOT:-}" ] && import -window root "$SHOT"
kill "$dosbox"

"$binary" --window 2>/dev/null &
show=$!
pids+=($show)
sleep 3
measure "$show" "the stand-in in a window"
