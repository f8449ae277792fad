# Sourced by run.sh and test.sh: installs the Debian packages of the lists
# in deps/ it is given that are missing (as root), or says how to.
ensure_packages() {
  local list missing=() pkg
  for list in "$@"; do
    while read -r pkg; do
      pkg="${pkg%%#*}"
      pkg="${pkg//[[:space:]]/}"
      [ -n "$pkg" ] || continue
      if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
      fi
    done <"$list"
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Run:"
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
}

# The browser tests' driver comes from npm. A node from elsewhere (that
# emscripten's dependency on nodejs accepts) brings its own npm, which
# Debian's npm would conflict with; Debian's own nodejs comes without one.
ensure_npm() {
  command -v npm >/dev/null && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: npm"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends npm
  else
    echo "No npm for the node on the path. Run:"
    echo "  sudo apt-get install -y npm"
    exit 1
  fi
}
