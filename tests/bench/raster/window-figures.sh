#!/usr/bin/env bash
# Figures of the window front-end on an X server of its own (Xvfb):
#  - CPU time of vantrel3 over 10 s at the title, waiting for a key;
#  - intervals between the frames it showed over the fades after the title
#    (runs of at least 10 consecutive changed frames), median and 99th percentile.
# Usage: tests/bench/raster/window-figures.sh [path/to/vantrel3]
set -euo pipefail
binary=${1:-build/app/vantrel3}
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

VANTREL_PRESENT_LOG=$work/presents "$binary" --window 2>"$work/stderr" &
show=$!
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$show/stat"; }
before=$(ticks)
sleep 10
after=$(ticks)
echo "CPU at the title over 10 s: $(awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" \
  'BEGIN {printf "%.2f s (%.1f%% of one core)", t / hz, t / hz * 10}')"

xdotool key Return
sleep 3
xdotool key Escape
sleep 3
kill -TERM $show  # SDL takes it as the window closing
wait $show || true

awk 'NR > 1 && $1 == f + 1 {run[++n] = ($2 - t) / 1e6} NR > 1 && $1 != f + 1 {flush()}
     {f = $1; t = $2} END {flush()}
     function flush() { if (n >= 9) for (i = 1; i <= n; ++i) print run[i]; n = 0 }' \
  "$work/presents" | sort -n >"$work/intervals"
count=$(wc -l <"$work/intervals")
median=$(awk -v n="$count" 'NR == int((n + 1) / 2)' "$work/intervals")
p99=$(awk -v n="$count" 'NR == int(n * 0.99 + 0.999)' "$work/intervals")
gaps=$(awk 'NR > 1 && $1 - f == 2 {++g} {f = $1} END {print g + 0}' "$work/presents")
echo "frame intervals over the fades: $count, median $median ms, 99th percentile $p99 ms" \
  "(70.086 Hz is 14.268 ms); frames passed over: $gaps"
