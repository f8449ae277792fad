# shellcheck shell=bash
# Sourced by the scripts that measure DOSBox at the title, on the X server of
# $DISPLAY: dosbox_at_title COM CYCLES WORK starts DOSBox (its own settings
# but for the keyboard mapping, and with the cycles given) on a drive C of
# WORK/c holding COM, types VANTREL3 at its prompt and leaves the show at
# the title; its process id in $dosbox.
dosbox_at_title() {
  mkdir -p "$3/c"
  cp "$1" "$3/c/VANTREL3.COM"
  printf '[sdl]\nusescancodes=false\n[cpu]\ncycles=%s\n[mixer]\nnosound=true\n[autoexec]\nmount c "%s"\nc:\n' \
    "$2" "$3/c" >"$3/dosbox.conf"
  SDL_AUDIODRIVER=dummy dosbox -conf "$3/dosbox.conf" -noconsole >/dev/null 2>&1 &
  dosbox=$!
  local window
  window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$dosbox" | head -1)
  xdotool mousemove --window "$window" 100 100
  sleep 2
  # Typed at the prompt, so that the key port holds the release of Enter.
  xdotool type --delay 80 VANTREL3
  xdotool key Return
  sleep 3
}
