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
