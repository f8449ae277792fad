#!/usr/bin/env bash
# ensure-packages.sh for a reader who is not root: one line to run, each
# missing package once, without the recommended ones, npm in the same line
# when there is none; nothing said when all is there. dpkg-query, id and npm
# are stand-ins here, and apt-get one that fails the test if it is run.
set -euo pipefail
ensure=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/npm"
cat >"$work/bin/dpkg-query" <<'END'
#!/bin/bash
# installed: those named in $INSTALLED
for p in $INSTALLED; do
  [ "$p" = "${!#}" ] && { echo -n 'install ok installed'; exit 0; }
done
exit 1
END
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
printf '#!/bin/sh\necho apt-get ran >&2\nexit 99\n' >"$work/bin/apt-get"
printf '#!/bin/sh\nexit 0\n' >"$work/npm/npm"
ln -s "$(command -v grep)" "$work/bin/grep"
chmod +x "$work/bin/"* "$work/npm/npm"
cat >"$work/run.txt" <<'END'
# a comment, and a blank line

cc   # the compiler
python3
make
END
cat >"$work/web.txt" <<'END'
emscripten
python3 # serves the page
END

failures=0
# expect WHAT STATUS OUTPUT PATH INSTALLED ARGS...
expect() {
  local what=$1 status=$2 want=$3 path=$4 installed=$5 got rc=0
  shift 5
  got=$(cd "$work" && env -i PATH="$path" INSTALLED="$installed" "$BASH" -c \
    '. "$0"; ensure_packages "$@"; echo "returned $?"' "$ensure" "$@" 2>&1) || rc=$?
  if [ "$rc" != "$status" ] || [ "$got" != "$want" ]; then
    echo "$what: status $rc (not $status), said:"
    echo "$got"
    echo "not:"
    echo "$want"
    failures=$((failures + 1))
  fi
}
line='  sudo apt-get update && sudo apt-get install -y --no-install-recommends'
expect "each missing package once" 1 "Missing packages. Run:
$line cc python3 make emscripten" "$work/bin:$work/npm" "" run.txt web.txt
expect "those installed left out" 1 "Missing packages. Run:
$line make emscripten" "$work/bin:$work/npm" "cc python3" run.txt web.txt
expect "npm in the same line when there is none" 1 "Missing packages. Run:
$line make npm" "$work/bin" "cc python3" --npm run.txt
expect "npm alone" 1 "Missing packages. Run:
$line npm" "$work/bin" "cc python3 make" --npm run.txt
expect "all there: nothing said" 0 "returned 0" "$work/bin:$work/npm" "cc python3 make" --npm run.txt
exit $((failures > 0))
