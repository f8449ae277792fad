#!/usr/bin/env bash
# CPU and frame pacing of the show in a real terminal (tmux): runs
# terminal_probe in an 80x25 pane, marks spans with SIGUSR1 and prints what
# the probe measured in them.
#   tests/bench/terminal/bench_terminal.sh [BUILD_DIR]
set -eu
build=${1:-build}
probe=$(realpath "$build/tests/bench/terminal/terminal_probe")
work=$(mktemp -d)
T=(tmux -L "vantrel-bench-$$" -f /dev/null)
trap '"${T[@]}" kill-server 2>/dev/null; rm -rf "$work" 2>/dev/null || true' EXIT

still() { # until the pane's colours stop changing
  local same=0
  "${T[@]}" capture-pane -p -e >"$work/a"
  while ((same < 5)); do
    sleep 0.1
    "${T[@]}" capture-pane -p -e >"$work/b"
    if cmp -s "$work/a" "$work/b"; then same=$((same + 1)); else same=0; fi
    mv "$work/b" "$work/a"
  done
}
mark() { kill -USR1 "$(cat "$work/pid")"; }

"${T[@]}" new-session -d -x 80 -y 25 \
  env -i TERM=tmux-256color PATH=/usr/bin:/bin HOME="$work" ${COLORTERM:+COLORTERM=$COLORTERM} \
  bash --norc --noprofile
sleep 0.5
"${T[@]}" send-keys "sh -c 'echo \$\$ > $work/pid; exec $probe $work/report'" Enter
sleep 1
still
mark; sleep 10; mark                  # span 1: waiting at the title
"${T[@]}" send-keys Space
sleep 3
still
mark; sleep 10; mark                  # span 2: a document's browse phase, no key
mark; "${T[@]}" send-keys Escape      # span 3: fade out, fade in, the next document's drop-in
sleep 0.9
mark
"${T[@]}" send-keys Escape
sleep 2
"${T[@]}" send-keys Escape
for _ in $(seq 100); do [ -s "$work/report" ] && break; sleep 0.1; done
echo "terminal: tmux $(tmux -V | cut -d' ' -f2), 80x25, COLORTERM=${COLORTERM:-}"
echo "span 1: waiting at the title; span 2: browsing a document, no key;"
echo "span 3: Esc, the fades (21 + 21 frames) and the next document's drop-in"
cat "$work/report"
