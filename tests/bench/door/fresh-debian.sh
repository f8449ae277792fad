#!/usr/bin/env bash
# What ./run.sh and ./test.sh cost on a fresh machine: a Debian 12 minbase
# root (debootstrap), the project at COMMIT in /src, ./run.sh run there as root
# in a tmux pane until the title shows, then ./test.sh in the same root. Prints
# for each the packages it installed, what apt downloaded and put on disk, the
# seconds it took, and for ./test.sh its tests and the size of its builds.
# Needs root, debootstrap, tmux and the network to Debian's archive; takes
# most of an hour.
#
#   fresh-debian.sh [--security] [--no-test] [COMMIT [WORK]]
#
# The root has bookworm's main alone, as debootstrap makes it; --security adds
# bookworm-security and bookworm-updates, as an installed Debian 12 has them.
# WORK defaults to /var/tmp/vantrel-door (the root and the logs: pane,
# test.log); the minbase root is kept there as base.tar for the next run.
set -euo pipefail
security=no test=yes
while [ $# -gt 0 ]; do
  case $1 in
  --security) security=yes ;;
  --no-test) test=no ;;
  *) break ;;
  esac
  shift
done
commit=${1:-HEAD}
work=${2:-/var/tmp/vantrel-door}
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
root=$work/root
sock=vantrel-door-$$
mirror=http://deb.debian.org/debian
mkdir -p "$work"
if [ ! -f "$work/base.tar" ]; then
  debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log"
  # Its own packages' files are no download of run.sh's.
  rm -f "$work"/base/var/cache/apt/archives/*.deb
  tar -C "$work/base" -cf "$work/base.tar" .
  rm -rf "$work/base"
fi
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  for m in tmp sys dev proc; do umount -R "$root/$m" 2>/dev/null || umount -lR "$root/$m" 2>/dev/null || true; done
}
trap cleanup EXIT
cleanup
rm -rf "$root"
mkdir -p "$root/src"
tar -C "$root" -xf "$work/base.tar"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Where this machine reaches the npm registry through a proxy of its own
# authority (NODE_EXTRA_CA_CERTS), the root trusts it too, for npm alone.
extra_ca=()
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
  cp "$NODE_EXTRA_CA_CERTS" "$root/etc/host-extra-ca.crt"
  extra_ca=(NODE_EXTRA_CA_CERTS=/etc/host-extra-ca.crt)
fi
if [ $security = yes ]; then
  {
    echo "deb $mirror bookworm-updates main"
    echo "deb http://deb.debian.org/debian-security bookworm-security main"
  } >>"$root/etc/apt/sources.list"
fi
git -C "$repo" archive "$commit" | tar -x -C "$root/src"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount -t sysfs sys "$root/sys"
mount -t tmpfs tmpfs "$root/tmp"
installed() { chroot "$root" dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed'; }
seconds() { local ms=$((($(date +%s%N) - $1) / 1000000)); echo "$((ms / 1000)).$(printf %03d $((ms % 1000)))"; }
# apt's own words for a download and what it puts on disk, added up over the
# rounds of one script, in MB
apt_mb() {
  tr -d '\r' <"$1" | awk -v what="$2" '
    function mb(n, u) { n = n + 0; return u ~ /^k/ ? n / 1000 : u ~ /^G/ ? n * 1000 : n }
    what == "get" && /^Need to get/ { s = $4; sub(/\//, " ", s); split($0, f, " "); t += mb(f[4], f[5]) }
    what == "disk" && /^After this operation/ { t += mb($4, $5) }
    END { printf "%.0f", t }'
}
before=$(installed)
: >"$work/pane"
start=$(date +%s%N)
tmux -L "$sock" -f /dev/null new-session -d -s door -x 100 -y 30 \
  "chroot $root /usr/bin/env -i TERM=screen LANG=C.UTF-8 HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin bash -c 'cd /src && ./run.sh; echo run.sh ended \$?; sleep 100000'"
tmux -L "$sock" pipe-pane -t door "cat >>$work/pane"
title=never
while :; do
  screen=$(tmux -L "$sock" capture-pane -p -t door)
  if grep -q 'read it slowly' <<<"$screen"; then
    title=$(seconds "$start")
    break
  fi
  grep -q 'run.sh ended' <<<"$screen" && break
  sleep 0.5
done
tmux -L "$sock" kill-server
after=$(installed)
echo "commit: $(git -C "$repo" rev-parse --short "$commit")"
echo "suites: bookworm main$([ $security = yes ] && echo ', bookworm-updates, bookworm-security')"
echo "run.sh: packages installed: $((after - before))"
echo "run.sh: download $(apt_mb "$work/pane" get) MB, disk $(apt_mb "$work/pane" disk) MB"
echo "run.sh: seconds to the title: $title"
[ $test = yes ] || exit 0

# ./test.sh on from there, as a developer would after trying the show.
before=$after
start=$(date +%s%N)
status=0
chroot "$root" /usr/bin/env -i LANG=C.UTF-8 HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin "${extra_ca[@]}" \
  bash -c 'cd /src && ./test.sh' </dev/null >"$work/test.log" 2>&1 || status=$?
took=$(seconds "$start")
after=$(installed)
echo "test.sh: exit status $status after $took s"
echo "test.sh: packages installed: $((after - before)) more"
echo "test.sh: download $(apt_mb "$work/test.log" get) MB, disk $(apt_mb "$work/test.log" disk) MB"
size() { du -sm "$1" 2>/dev/null | cut -f1 || true; }
echo "test.sh: npm's driver $(size "$root/src/build/web-test/node_modules") MB on disk"
for b in build-run build build-asan; do
  echo "test.sh: $b/ $(size "$root/src/$b") MB"
done
grep -a -E 'tests passed|tests failed|Total Test time' "$work/test.log" || true
grep -a -E '\((Failed|Skipped|Timeout|Not Run)\)|\*\*\*(Failed|Skipped|Timeout)' "$work/test.log" | sort -u || true
exit $status
