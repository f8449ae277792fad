#!/usr/bin/env bash
# README.TXT's DOSBox lines, as a DOS user types them: each "$ dosbox ..."
# line of it is run in a folder holding the release's files that its lines
# name, on an X server of its own (Xvfb); the "C:\>..." lines under it are
# typed into DOSBox's window by xdotool, character by character. Then the
# show must run (DOSBox's title names the program it runs: VANTREL3), and
# end on the reader's keys back at DOSBox's prompt, which `exit` leaves.
# DOSBox runs with its defaults but for the sound (none here) and the keys,
# which it takes by their names as xdotool sends them. Every wait is bounded;
# DOSBox and Xvfb are ended on every way out. SHOTS=DIR keeps the window at
# the show's start as DIR/readmeN.png.
# Usage: readme_dosbox_test.sh RELEASE_DIR
set -euo pipefail
release=$1

work=$(mktemp -d)
xvfb='' dosbox='' spare_xvfb=''
cleanup() {
  for pid in $dosbox $xvfb $spare_xvfb; do kill "$pid" 2>/dev/null || true; done
  for pid in $dosbox $xvfb $spare_xvfb; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "README.TXT's DOSBox lines: $*"
  [ -s "$work/dosbox.log" ] && tail -20 "$work/dosbox.log" | cut -c 1-200 | sed 's/^/  dosbox: /'
  exit 1
}

# wait_for SECONDS TEST...: until the test holds, at most SECONDS, and never
# past the whole check's deadline (inside CTest's time-out).
deadline=$((SECONDS + 240))
wait_for() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
  return 1
}

unzip -q "$release/VANTREL3.ZIP" -d "$work/zip"
cp "$release/VANTREL3.IMG" "$work/zip/"
iconv -f CP437 -t UTF-8 "$work/zip/README.TXT" | tr -d '\r' >"$work/readme"

# The recipes: a "$ dosbox" line, the command, and the "C:\>" lines under
# it. Another "$" line is a command for the host, and ends a recipe.
recipes=0 current=no
while IFS= read -r line; do
  if [[ $line =~ ^\ +\$\ (dosbox( .*)?)$ ]]; then
    recipes=$((recipes + 1)) current=yes
    echo "${BASH_REMATCH[1]}" >"$work/recipe$recipes.command"
    : >"$work/recipe$recipes.typed"
  elif [[ $line =~ ^\ +\$\  ]]; then
    current=no
  elif [[ $line =~ ^\ +'C:\>'(.*)$ ]]; then
    [ $current = yes ] || fail "a C:\\> line that no \$ dosbox line comes before: $line"
    echo "${BASH_REMATCH[1]}" >>"$work/recipe$recipes.typed"
  fi
done <"$work/readme"
[ $recipes -gt 0 ] || fail "README.TXT has no \$ dosbox lines"
grep -qF VANTREL3.IMG "$work"/recipe*.typed || fail "no DOSBox lines of README.TXT mount VANTREL3.IMG"

cat >"$work/dosbox.conf" <<CONF
[sdl]
usescancodes=false
[mixer]
nosound=true
[speaker]
pcspeaker=false
CONF

. "$(dirname "$0")/../dos/free-display.sh"

# start_dosbox FOLDER ARGUMENTS...: Xvfb, then DOSBox on it in FOLDER, until
# its window is there. A server that took the number just before ours did is
# a failed start, and both start again on another number, five times at most.
start_dosbox() {
  local folder=$1 attempt
  shift
  for attempt in 1 2 3 4 5; do
    DISPLAY=:$(free_display) || fail "no free display number"
    export DISPLAY
    # -noreset: DOSBox's SDL opens the display, closes it and at once opens
    # it again; a server that resets as its last client goes, slowly on a
    # loaded host, refuses the second.
    Xvfb "$DISPLAY" -screen 0 800x600x24 -nolisten tcp -noreset 2>"$work/xvfb.log" &
    xvfb=$!
    if wait_for 10 eval 'xdotool getmouselocation >/dev/null 2>&1 || ! kill -0 $xvfb 2>/dev/null' &&
      kill -0 "$xvfb" 2>/dev/null; then
      (cd "$folder" && HOME=$work/home SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec dosbox "$@" -conf "$work/dosbox.conf") \
        >"$work/dosbox.log" 2>&1 &
      dosbox=$!
      if wait_for 30 eval 'window=$(xdotool search --onlyvisible --pid $dosbox 2>/dev/null | head -1) ||
          ! kill -0 $dosbox 2>/dev/null' && kill -0 "$dosbox" 2>/dev/null; then
        # Keys go to the window under the pointer; there is no window manager.
        xdotool mousemove --window "$window" 100 100
        return 0
      fi
      kill -0 "$dosbox" 2>/dev/null && fail "DOSBox showed no window"
      grep -Eq "Couldn't open X11 display|No available video device" "$work/dosbox.log" ||
        fail "DOSBox ended at once"
      echo "DOSBox could not open $DISPLAY (attempt $attempt)$(tail -3 "$work/xvfb.log" | sed 's/^/; Xvfb: /')"
    else
      echo "Xvfb could not take $DISPLAY (attempt $attempt)"
    fi
    spare_xvfb="$spare_xvfb $xvfb"
    dosbox='' xvfb=''
  done
  fail "DOSBox could not open a display"
}

title() { xdotool getwindowname "$window" 2>/dev/null; }
# DOSBox's title ends in "Program: NAME", the program it runs.
running() { [[ "$(title)" =~ Program:\ +$1$ ]]; }

mkdir "$work/home"
for n in $(seq $recipes); do
  command=$(cat "$work/recipe$n.command")
  read -ra words <<<"$command"
  # The folder holds the release's files the lines name, and no others.
  folder=$work/folder$n
  mkdir "$folder"
  for file in "$work"/zip/*; do
    if grep -qiF "$(basename "$file")" "$work/recipe$n.command" "$work/recipe$n.typed"; then
      cp "$file" "$folder/"
    fi
  done
  echo "in a folder with $(ls "$folder" | tr '\n' ' ')\$ $command"
  start_dosbox "$folder" "${words[@]:1}"

  while IFS= read -r typed; do
    wait_for 20 running DOSBOX || fail "no DOSBox prompt before \"$typed\": $(title)"
    echo "C:\\>$typed"
    timeout 20 xdotool type --delay 60 "$typed" && timeout 10 xdotool key Return ||
      fail "xdotool could not type \"$typed\""
    # What the line starts takes its time; the next line waits for the prompt.
    sleep 1
  done <"$work/recipe$n.typed"

  wait_for 30 running VANTREL3 || fail "\"$command\" and the lines under it do not start the show: $(title)"
  [ -z "${SHOTS:-}" ] || { sleep 3; import -window "$window" "$SHOTS/readme$n.png"; }
  # The reader goes on from the title and from every screen; a key the show
  # was not yet waiting for is lost, so it comes again until the show ends.
  for _ in $(seq 60); do
    running VANTREL3 || break
    timeout 10 xdotool keydown Escape sleep 0.1 keyup Escape || fail "xdotool could not type Escape"
    sleep 1.5
  done
  wait_for 10 running DOSBOX || fail "the show did not end back at DOSBox's prompt: $(title)"
  timeout 20 xdotool type --delay 60 exit && timeout 10 xdotool key Return || fail "xdotool could not type exit"
  wait_for 20 eval '! kill -0 $dosbox 2>/dev/null' || fail "DOSBox did not quit on exit"
  wait "$dosbox" || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  dosbox='' xvfb=''
  echo "  the show ran and ended at the prompt"
done
