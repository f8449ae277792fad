# Sourced by run.sh, test.sh and tools/make-pictures.sh: installs the Debian
# packages of the lists in deps/ it is given that are missing (as root), or
# says in one line how to, and stops.
#
#   ensure_packages [--npm] LIST...
#
# --npm: the browser tests' driver comes from npm. A node from elsewhere (that
# emscripten's dependency on nodejs accepts) brings its own npm, which
# Debian's npm would conflict with; Debian's own nodejs comes without one, so
# Debian's npm is wanted only when there is no npm on the path.
ensure_packages() {
  local list missing=() pkg npm=no
  if [ "${1:-}" = --npm ]; then
    npm=yes
    shift
  fi
  for list in "$@"; do
    while read -r pkg; do
      pkg="${pkg%%#*}"
      pkg="${pkg//[[:space:]]/}"
      [ -n "$pkg" ] || continue
      # A package two lists name is asked for once.
      [[ " ${missing[*]} " == *" $pkg "* ]] && continue
      if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
      fi
    done <"$list"
  done
  if [ $npm = yes ] && ! command -v npm >/dev/null; then
    missing+=(npm)
  fi
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing ${#missing[@]} packages and what they need: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Run:"
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
  fi
}
