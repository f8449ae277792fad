#!/usr/bin/env bash
# What a desktop finds of vantrel3 once installed: its menu entry and
# metainfo pass their validators, the icon is there at each size of the
# hicolor theme, and the entry's command, run as the menu runs it, opens the
# window (under an X server of its own).
#   desktop_test.sh BUILD WORK
set -euo pipefail
build=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }
id=invalid.vantrel.vantrel3
entry=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
[ -f "$entry" ] || fail "no $entry"
[ -f "$metainfo" ] || fail "no $metainfo"

desktop-file-validate "$entry" >"$work/entry.txt" 2>&1 || { cat "$work/entry.txt"; fail "desktop-file-validate"; }
[ ! -s "$work/entry.txt" ] || { cat "$work/entry.txt"; fail "desktop-file-validate has remarks"; }
# Every remark fails but one: the id's top level is .invalid, as is the
# project's own address, which the validator does not know as a domain.
status=0
appstreamcli validate --pedantic --no-net --no-color "$metainfo" >"$work/metainfo.txt" 2>&1 || status=$?
cat "$work/metainfo.txt"
[ $status -eq 0 ] || fail "appstreamcli validate --pedantic (status $status)"
if grep -E '^[EWIP]: ' "$work/metainfo.txt" | grep -v "cid-maybe-not-rdns $id\$"; then
  fail "appstreamcli has remarks"
fi

key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Exec)" = "vantrel3 --window" ] || fail "Exec=$(key Exec)"
[ "$(key Icon)" = vantrel3 ] || fail "Icon=$(key Icon)"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"

# The badge at each size; from 48 on, in its own colours: the shield's grey
# most of all, then the black around it and the v's red (smaller, the blend
# of the edges takes as much).
for size in 16 22 24 32 48 64 128 256 512; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/vantrel3.png
  [ -f "$icon" ] || fail "no ${size}x$size icon"
  [ "$(identify -format '%m %wx%h' "$icon")" = "PNG ${size}x$size" ] ||
    fail "the ${size}x$size icon is $(identify -format '%m %wx%h' "$icon")"
  [ "$size" -ge 48 ] || continue
  top=$(convert "$icon" -format %c histogram:info:- | sort -rn | head -3 | grep -o '#[0-9A-F]\{6\}' | tr '\n' ' ')
  [[ "$top" == "#AAAAAA "* && "$top" == *"#FF5555 "* && "$top" == *"#000000 "* ]] ||
    fail "the ${size}x$size icon's main colours are $top"
done

# As the menu starts it: its command on the path.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
read -ra command <<<"$(key Exec)"
DISPLAY=:$(cat "$work/display") SDL_VIDEODRIVER=x11 PATH=$prefix/bin:$PATH \
  "${command[@]}" 2>"$work/stderr" &
show=$!
window=
for _ in $(seq 150); do
  window=$(DISPLAY=:$(cat "$work/display") xdotool search --onlyvisible --pid $show --name '^vantrel#3$' 2>/dev/null | head -1) || true
  [ -n "$window" ] && break
  kill -0 $show 2>/dev/null || break
  sleep 0.1
done
kill $show 2>/dev/null || true
wait $show 2>/dev/null || true
[ -n "$window" ] || fail "the entry's command opened no window: $(cat "$work/stderr")"
echo "menu entry, metainfo and icons sound; \`$(key Exec)\` opens the window"
