#!/usr/bin/env bash
# How fast the show answers in real terminal emulators under Xvfb, where the
# host's time decides it: rows a second while Down is held once the
# terminal repeats it, how soon the hold scrolls a row a frame, how long the
# scroll goes on after the release, and how soon the title shows after its
# fade-in ends. Each terminal runs the whole real-terminal check once, alone.
#   tests/bench/terminal/held-keys.sh [BUILD_DIR] [TERMINAL ...]
set -eu
build=${1:-build}
shift || true
terminals=("$@")
[ ${#terminals[@]} -gt 0 ] || terminals=(xterm kitty urxvt st alacritty xfce4-terminal konsole
  tmux-in-xterm screen-in-xterm)
here=$(dirname "$(realpath "$0")")
matrix=$here/../../real_terminals/matrix.py
bin=$(realpath "$build/app/vantrel3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-16s %12s %12s %12s %14s %8s\n' terminal "rows/s held" "scrolls at" \
  "stops after" "title after" checks
for t in "${terminals[@]}"; do
  status=0
  python3 "$matrix" "$bin" "$t" "$work/$t.json" >"$work/$t.log" 2>&1 || status=$?
  if [ "$status" = 77 ]; then
    printf '%-16s not installed\n' "$t"
    continue
  fi
  python3 - "$work/$t.json" "$t" "$status" <<'EOF'
import json, sys
f = json.load(open(sys.argv[1]))
s = lambda v, unit="": "-" if v is None else f"{v}{unit}"
print(f"{sys.argv[2]:<16} {s(f.get('rows_per_s_held')):>12} "
      f"{s(f.get('hold_scrolls_after_s'), ' s'):>12} {s(f.get('stop_after_release_s'), ' s'):>12} "
      f"{s(f.get('title_after_fade_s'), ' s'):>14} {'passed' if sys.argv[3] == '0' else 'FAILED':>8}")
EOF
done
echo "rows/s held: from 0.75 s after the press to the release; scrolls at: from the"
echo "first move to the first of ten moves of a row a frame; both with X's repeat"
echo "at ${REPEAT:-500/25} (REPEAT=delay/rate to change it)."
