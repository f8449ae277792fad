# shellcheck shell=bash
# Sourced by the scripts that start an X server of their own (Xvfb).

# free_display: a display number that no X server holds, neither in this
# file system (its lock or its socket) nor in the abstract socket namespace,
# which X servers of other file systems on this machine may share with us:
# a client would reach such a server first, and DOSBox could not open it.
# Numbers from a random start well above those that servers choosing for
# themselves take first.
free_display() {
  local n
  for n in $(seq $((100 + RANDOM % 400)) 999); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
    echo "$n"
    return 0
  done
  return 1
}
