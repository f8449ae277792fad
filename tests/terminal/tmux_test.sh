#!/usr/bin/env bash
# The show end to end in a real terminal emulator (tmux), driven by keys and
# read back from the pane. The screens it must show come from the same
# program run headless.
#
#   tmux_test.sh VANTREL3 show COLUMNS ROWS [COLORTERM]
#   tmux_test.sh VANTREL3 small|signal|resize|notty
set -u
bin=$1
what=$2
work=$(mktemp -d)
sock="vantrel-test-$$"
T=(tmux -L "$sock" -f /dev/null)

cleanup() {
  "${T[@]}" kill-server 2>/dev/null
  rm -rf "$work" 2>/dev/null
}
trap cleanup EXIT

pane() { "${T[@]}" capture-pane -p -t show "$@"; }

fail() {
  echo "FAIL: $*"
  echo "--- the pane:"
  pane
  exit 1
}

# The pane's 80x25 corner as headless text is: trailing blanks dropped,
# U+00A0 (code FFh) a blank.
corner() { pane -S 0 -E 24 | cut -c1-400 | sed 's/\xc2\xa0/ /g; s/ *$//'; }
normal() { sed 's/\xc2\xa0/ /g; s/ *$//' "$1"; }

# What the program shows once the keys of `script` have been struck.
expect_screen() { # name script
  "$bin" --headless --keys "$2" >"$work/$1.raw" 2>/dev/null
  normal "$work/$1.raw" >"$work/$1"
}

wait_for_screen() { # name [seconds]
  local deadline=$((SECONDS + ${2:-20}))
  while ((SECONDS < deadline)); do
    corner >"$work/pane"
    cmp -s "$work/pane" "$work/$1" && return 0
    sleep 0.1
  done
  diff "$work/$1" "$work/pane" | head -20
  fail "the pane never showed the $1 screen"
}

# Until the colours too have stopped changing: a fade is over.
wait_for_still() {
  local deadline=$((SECONDS + 20)) same=0
  pane -e >"$work/still.0"
  while ((SECONDS < deadline && same < 4)); do
    sleep 0.1
    pane -e >"$work/still.1"
    if cmp -s "$work/still.0" "$work/still.1"; then same=$((same + 1)); else same=0; fi
    mv "$work/still.1" "$work/still.0"
  done
  ((same >= 4)) || fail "the pane never stood still"
}

wait_for_text() { # text [seconds]
  local deadline=$((SECONDS + ${2:-20}))
  while ((SECONDS < deadline)); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "no '$1' in the pane"
}

wait_for_file() { # path [seconds]
  local deadline=$((SECONDS + ${2:-20}))
  while ((SECONDS < deadline)); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  fail "$1 never came"
}

start_shell() { # columns rows [COLORTERM]
  local extra=()
  [ -n "${3:-}" ] && extra=(COLORTERM="$3")
  # The sanitizers' settings of the build under test, through the clean shell.
  [ -n "${ASAN_OPTIONS:-}" ] && extra+=(ASAN_OPTIONS="$ASAN_OPTIONS")
  [ -n "${UBSAN_OPTIONS:-}" ] && extra+=(UBSAN_OPTIONS="$UBSAN_OPTIONS")
  "${T[@]}" new-session -d -s show -x "$1" -y "$2" \
    env -i TERM=tmux-256color HOME="$work" PATH=/usr/bin:/bin "${extra[@]}" PS1='PROMPT$ ' \
    bash --norc --noprofile
  wait_for_text 'PROMPT$'
  "${T[@]}" send-keys -t show "stty -g > $work/stty.before" Enter
  wait_for_file "$work/stty.before"
  "${T[@]}" send-keys -t show "clear" Enter
}

# Runs the show with its pid and exit status in files.
start_show() {
  # An outer sh keeps the status: an interactive bash would drop the rest
  # of the line when the show dies of SIGINT.
  "${T[@]}" send-keys -t show \
    "sh -c 'sh -c \"echo \\\$\\\$ > $work/pid; exec $bin\"; echo \$? > $work/status'" Enter
  wait_for_file "$work/pid"
}

check_terminal_restored() {
  "${T[@]}" send-keys -t show "stty -g > $work/stty.after" Enter
  wait_for_file "$work/stty.after"
  cmp -s "$work/stty.before" "$work/stty.after" || fail "stty -g differs after the show"
  [ "$("${T[@]}" display -p -t show '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden"
}

case "$what" in
  show)
    cols=$3 rows=$4 colorterm=${5:-}
    title="wait 60"
    doc1="$title tap Space wait 400"
    doc1_end="$doc1 tap End wait 60"
    doc2="$doc1_end tap Esc wait 400"
    doc3="$doc2 tap Esc wait 400"
    expect_screen title "$title"
    expect_screen document "$doc1"
    expect_screen document_end "$doc1_end"
    expect_screen document2 "$doc2"
    expect_screen document3 "$doc3"
    expect_screen end "$doc3 tap Esc wait 100"
    start_shell "$cols" "$rows" "$colorterm"
    start_show
    wait_for_screen title
    wait_for_still
    "${T[@]}" send-keys -t show Space
    wait_for_screen document
    pane | sed -n '22,25p' | grep -q '=' || fail "no position bar in the footer"
    "${T[@]}" send-keys -t show End
    wait_for_screen document_end
    "${T[@]}" send-keys -t show Escape
    wait_for_screen document2
    # Typed during the show: keys for it, never for the shell.
    "${T[@]}" send-keys -t show -l "xyzzy"
    sleep 0.3
    "${T[@]}" send-keys -t show Escape
    wait_for_screen document3
    "${T[@]}" send-keys -t show Escape
    wait_for_file "$work/status" 30
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
    # The end picture and the farewell stay; the prompt comes on row 20.
    head -19 "$work/end" >"$work/end19"
    corner | head -19 >"$work/pane19"
    cmp -s "$work/end19" "$work/pane19" || {
      diff "$work/end19" "$work/pane19" | head
      fail "the end picture did not stay"
    }
    sed -n 19p "$work/end" | grep -q 'thanks for reading' || fail "no farewell on row 19"
    row20=$(pane | sed -n 20p)
    [ "$row20" = 'PROMPT$' ] || fail "row 20 is '$row20', not the prompt"
    pane | grep -q xyzzy && fail "keys typed during the show reached the shell"
    # Its colours are the picture's own: the farewell's light grey.
    grey='38;5;248'
    [ "$colorterm" = truecolor ] && grey='38;2;170;170;170'
    pane -e | sed -n 19p | grep -qF "$grey" || fail "the farewell is not light grey ($grey)"
    if ((cols > 80 || rows > 25)); then
      pane | perl -CS -ne 'print substr($_, 80)' | grep -q '[^ ]' && fail "text right of column 80"
      pane | sed -n '26,$p' | grep -v '^PROMPT\$' | grep -q '[^ ]' && fail "text below row 25"
    fi
    check_terminal_restored
    ;;
  small)
    start_shell 70 20
    start_show
    wait_for_file "$work/status"
    [ "$(cat "$work/status")" != 0 ] || fail "a small terminal did not fail"
    wait_for_text "needs a terminal of at least 80x25; this one is 70x20"
    check_terminal_restored
    ;;
  signal)
    # SEGV stands for a fatal error: the terminal is put back all the same.
    for sig in TERM HUP INT SEGV; do
      rm -f "$work/pid" "$work/status" "$work/stty.after"
      expect_screen title "wait 60"
      start_shell 80 25
      start_show
      wait_for_screen title
      kill -s "$sig" "$(cat "$work/pid")"
      wait_for_file "$work/status"
      want=$((128 + $(kill -l "$sig")))
      [ "$(cat "$work/status")" = "$want" ] || fail "SIG$sig: status $(cat "$work/status")"
      check_terminal_restored
      "${T[@]}" kill-server
    done
    ;;
  resize)
    expect_screen title "wait 60"
    start_shell 80 25
    start_show
    wait_for_screen title
    "${T[@]}" resize-window -t show -x 70 -y 20
    wait_for_text "this one is 70x20"
    "${T[@]}" resize-window -t show -x 90 -y 30
    wait_for_screen title
    wait_for_still
    "${T[@]}" send-keys -t show Space
    kill -s TERM "$(cat "$work/pid")"
    wait_for_file "$work/status"
    check_terminal_restored
    ;;
  notty)
    out=$("$bin" </dev/null 2>&1 >/dev/null)
    status=$?
    [ "$status" != 0 ] || fail "no terminal, and it did not fail"
    grep -q -- '--headless' <<<"$out" || fail "the message does not point at --headless: $out"
    ;;
  *)
    echo "unknown test $what"
    exit 2
    ;;
esac
echo "PASS: $what"
