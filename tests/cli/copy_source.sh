# shellcheck shell=bash
# copy_source FROM TO: the source tree as it stands (edits not yet committed
# among it), without its git folder, its build folders (any folder with a
# CMakeCache.txt) or node's modules. Sourced by the build tests, which build
# in such a copy: neither a build folder of the tree nor an edit made to the
# tree while they run goes into what they check.
copy_source() {
  mkdir -p "$2"
  tar -C "$1" --exclude=./.git --exclude=node_modules --exclude-tag-all=CMakeCache.txt -cf - . |
    tar -C "$2" -xf -
}

# hide_test_packages DIR: a pkg-config folder of every .pc file the machine
# has but libvterm's; configure with PKG_CONFIG_LIBDIR=DIR, PKG_CONFIG_PATH=
# and "${hidden_test_packages[@]}", and the packages only the tests need are
# as on a machine that lacks them.
hide_test_packages() {
  local dir pc pc_dirs
  mkdir -p "$1"
  IFS=: read -ra pc_dirs <<<"$(pkg-config --variable pc_path pkg-config)"
  for dir in "${pc_dirs[@]}"; do
    for pc in "$dir"/*.pc; do
      [ -e "$pc" ] && [ "$(basename "$pc")" != vterm.pc ] && [ ! -e "$1/$(basename "$pc")" ] &&
        ln -s "$pc" "$1/"
    done
  done
  [ -e "$1/sdl2.pc" ] || { echo "FAIL: no sdl2.pc among ${pc_dirs[*]}" >&2; return 1; }
}
hidden_test_packages=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON
                      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
