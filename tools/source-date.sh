#!/usr/bin/env bash
# The time that stands for the source in what is made from it, in seconds
# since 1970: SOURCE_DATE_EPOCH where the caller sets it; else the time of the
# commit checked out, where the source is a git work tree of its own; else
# the date of the changelog's newest entry. The release's files and the
# package carry it, so that the same source gives the same bytes whenever and
# wherever it is built.
# Usage: source-date.sh SOURCE_DIR
set -euo pipefail
source=$1
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  [[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] ||
    { echo "source-date.sh: SOURCE_DATE_EPOCH is not a number of seconds: $SOURCE_DATE_EPOCH" >&2; exit 1; }
  echo "$SOURCE_DATE_EPOCH"
  exit 0
fi
if top=$(git -C "$source" rev-parse --show-toplevel 2>/dev/null) &&
  [ "$(cd "$top" && pwd -P)" = "$(cd "$source" && pwd -P)" ]; then
  git -C "$source" log -1 --format=%ct
  exit 0
fi
# The trailer line of the newest entry: " -- NAME <MAIL>  DATE".
date=$(sed -n 's/^ -- .*>  //p' "$source/packaging/changelog" | head -1)
[ -n "$date" ] || { echo "source-date.sh: no date in $source/packaging/changelog" >&2; exit 1; }
date -d "$date" +%s
