#!/usr/bin/env bash
# What ./run.sh costs a reader on a fresh machine: a Debian 12 minbase root
# (debootstrap), the project at COMMIT in /src, ./run.sh run there as root in
# a tmux pane. Prints the packages it installed, what apt downloaded and put
# on disk, and the seconds until the title showed. Needs root, debootstrap,
# tmux and the network to Debian's archive; takes minutes.
#
#   fresh-debian.sh [COMMIT [WORK]]     (default HEAD, /var/tmp/vantrel-door)
set -euo pipefail
commit=${1:-HEAD}
work=${2:-/var/tmp/vantrel-door}
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
root=$work/root
sock=vantrel-door-$$
mkdir -p "$work"
if [ ! -f "$work/base.tar" ]; then
  debootstrap --variant=minbase bookworm "$work/base" http://deb.debian.org/debian >"$work/debootstrap.log"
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
git -C "$repo" archive "$commit" | tar -x -C "$root/src"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount -t sysfs sys "$root/sys"
mount -t tmpfs tmpfs "$root/tmp"
installed() { chroot "$root" dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed'; }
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
    ms=$((($(date +%s%N) - start) / 1000000))
    title=$((ms / 1000)).$(printf %03d $((ms % 1000)))
    break
  fi
  grep -q 'run.sh ended' <<<"$screen" && break
  sleep 0.5
done
tmux -L "$sock" kill-server
after=$(installed)
echo "commit: $(git -C "$repo" rev-parse --short "$commit")"
echo "packages installed: $((after - before))"
grep -a -E 'Need to get|After this operation' "$work/pane" | tr -d '\r'
echo "seconds to the title: $title"
