#!/usr/bin/env bash
# What resting costs: wake-ups a second (the process's voluntary context
# switches, all its threads) and CPU a second, over 10 s at each rest of the
# show, in the terminal (in tmux, beside less and vim in the same tmux) and
# in a window (on an Xvfb of its own, beside DOSBox running VANTREL3.COM at
# the title); and the CPU a second of the window while Down and Up are held
# in turn, with the frames it showed meanwhile.
# Usage: [SCREEN=WxHxD] tests/bench/rest/rest-figures.sh [vantrel3 [VANTREL3.COM]]
set -euo pipefail
binary=$(realpath "${1:-build/app/vantrel3}")
com=${2:-build/dos/VANTREL3.COM}
seconds=10
work=$(mktemp -d)
pids=()
socket="vantrel-rest-$$"
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n + 0}'; }
# CPU time of all its threads, in ns.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {print n + 0}'; }
# measure PID WHAT: the figures over $seconds of rest.
measure() {
  local w0 t0 w1 t1
  w0=$(wakeups "$1")
  t0=$(cpu_ns "$1")
  sleep "$seconds"
  w1=$(wakeups "$1")
  t1=$(cpu_ns "$1")
  awk -v w=$((w1 - w0)) -v t=$((t1 - t0)) -v s="$seconds" -v what="$2" \
    'BEGIN {printf "%-52s %8.1f wake-ups/s %8.2f ms CPU/s\n", what, w / s, t / 1e6 / s}'
}

echo "== in a terminal: tmux 80x25, TERM=tmux-256color"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s rest "sleep 600"
tmux -L "$socket" set -g default-terminal tmux-256color >/dev/null 2>&1 || true
pane_pid() { tmux -L "$socket" display -p -t "$1" '#{pane_pid}'; }
tmux -L "$socket" new-window -d -t rest:1 "exec less $(realpath README.md)"
tmux -L "$socket" new-window -d -t rest:2 "exec vim -u NONE -N $(realpath README.md)"
tmux -L "$socket" new-window -d -t rest:3 "exec $binary"
sleep 3
measure "$(pane_pid rest:1)" "less, at rest"
measure "$(pane_pid rest:2)" "vim, at rest"
show=$(pane_pid rest:3)
measure "$show" "vantrel3, the title"
tmux -L "$socket" send-keys -t rest:3 Space
sleep 3
measure "$show" "vantrel3, a document, no key down"
tmux -L "$socket" kill-server

echo "== in a window: Xvfb ${SCREEN:-1024x768x24}"
. "$(dirname "$0")/../../dos/free-display.sh"
DISPLAY=:$(free_display)
export DISPLAY
Xvfb "$DISPLAY" -screen 0 "${SCREEN:-1024x768x24}" -nolisten tcp -noreset 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

if command -v dosbox >/dev/null && [ -f "$com" ]; then
  . "$(dirname "$0")/../dos/dosbox-title.sh"
  dosbox_at_title "$com" auto "$work"
  pids+=($dosbox)
  measure "$dosbox" "DOSBox (cycles=auto) running VANTREL3.COM, the title"
  kill "$dosbox"
fi

VANTREL_PRESENT_LOG="$work/present.log" "$binary" --window 2>/dev/null &
show=$!
pids+=($show)
window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$show" | head -1)
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 3
measure "$show" "vantrel3 --window, the title"
xdotool key --window "$window" space
sleep 3
measure "$show" "vantrel3 --window, a document, no key down"
shown() { grep -vc '^#' "$work/present.log" || true; }
t0=$(cpu_ns "$show")
f0=$(shown)
start=$(date +%s.%N)
for _ in 1 2 3; do
  xdotool keydown --window "$window" Down
  sleep 1.2
  xdotool keyup --window "$window" Down
  xdotool keydown --window "$window" Up
  sleep 1.2
  xdotool keyup --window "$window" Up
done
t1=$(cpu_ns "$show")
f1=$(shown)
awk -v t=$((t1 - t0)) -v f=$((f1 - f0)) -v s="$(echo "$(date +%s.%N) - $start" | bc)" \
  'BEGIN {printf "%-52s %8.1f ms CPU/s, %d frames shown in %.1f s (%.2f ms each)\n",
    "vantrel3 --window, Down and Up held in turn", t / 1e6 / s, f, s, t / 1e6 / (f ? f : 1)}'
for _ in 1 2 3; do
  xdotool key --window "$window" Escape
  sleep 2.5
done
sleep 1
measure "$show" "vantrel3 --window, the end (blinking cursor)"
