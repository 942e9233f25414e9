#!/usr/bin/env bash
# A newcomer's first hour on a bare Debian 12, for real: makes a minimal
# Debian 12 chroot (debootstrap, minbase), puts a clone of this checkout in
# root's home directory there (mode 700), and runs, as the README says:
#
#   1. the README's first install line, then its first command;
#   2. the README's second install line, then its test command under CI,
#      with no terminal and no standard input.
#
# Prints the time of each step, and ends with the test command's status; the
# chroot is removed afterwards. Not part of the test command: it downloads
# a base system and takes many minutes. Needs root, debootstrap and a
# Debian mirror.
#
#   tests/bare-debian.sh [MIRROR]      (default http://deb.debian.org/debian)
#
# RULEPORT_KEEP_CHROOT=1 keeps the chroot for a look inside; RULEPORT_JOBS
# and FUZZ_SECONDS are passed on to the test command.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
mirror=${1:-http://deb.debian.org/debian}

if [ "$(id -u)" -ne 0 ]; then
  echo "bare-debian: needs root (debootstrap, chroot, mounts)" >&2
  exit 1
fi
command -v debootstrap >/dev/null || {
  echo "bare-debian: debootstrap is not installed (apt-get install debootstrap)" >&2
  exit 1
}

# What the README says, read from the README itself.
readme=$source/README.md
first_command=$(awk '/^```sh$/ { n++; next } n == 1 && !/^```/ { print; exit }' "$readme")
test_command=$(awk '/^```sh$/ { n++; next } n == 1 && !/^```/ { if (++line == 2) { print; exit } }' "$readme")
mapfile -t install_lines < <(sed -n 's/^sudo \(apt-get install .*\)/\1/p' "$readme")
if [ -z "$first_command" ] || [ -z "$test_command" ] || [ ${#install_lines[@]} -ne 2 ]; then
  echo "bare-debian: the README's two commands or two install lines are not where expected" >&2
  exit 1
fi

root=$(mktemp -d /var/tmp/rp-bare-debian-XXXXXX)
# The chroot's root directory, as any system's: open to every user.
chmod 755 "$root"
mounted=()
# Unmounts what was mounted, innermost last in, first out; removes the chroot.
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  if [ -n "${RULEPORT_KEEP_CHROOT:-}" ]; then
    echo "bare-debian: the chroot stays in $root"
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT

# step WHAT COMMAND...: runs the command, its output in a log that is shown
# only when it fails (the test command's is always shown), and notes its time.
step() {
  local what=$1
  shift
  echo "== $what"
  local start=$SECONDS status=0 log=$root.log
  if [ "$what" = "test command" ]; then
    "$@" || status=$?
  else
    "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then tail -40 "$log"; fi
    grep -E 'not configured|^"Rule";' "$log" || true
  fi
  echo "== $what: $((SECONDS - start)) s, status $status"
  printf '%-40s %5d s  status %d\n' "$what" $((SECONDS - start)) "$status" >>"$root.times"
  return "$status"
}

# A command in the chroot as a newcomer gives it: root's login environment,
# in the clone, with no terminal (a session of its own) and no input.
inside() {
  setsid -w chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive CI=true \
    RULEPORT_JOBS="${RULEPORT_JOBS:-6}" ${FUZZ_SECONDS:+FUZZ_SECONDS=$FUZZ_SECONDS} \
    /bin/sh -c "cd /root/ruleport && $1" </dev/null
}

mount_system() {
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount -t sysfs sysfs "$root/sys" && mounted+=("$root/sys")
  mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" && mounted+=("$root/dev")
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp" && mounted+=("$root/tmp")
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}

: >"$root.times"
trap 'cleanup; rm -f "$root.times" "$root.log"' EXIT
step "debootstrap --variant=minbase bookworm" \
  debootstrap --variant=minbase bookworm "$root" "$mirror" || exit 1
mount_system
git clone -q --no-hardlinks "$source" "$root/root/ruleport"
chmod 700 "$root/root"

status=0
echo "first command: $first_command"
echo "test command:  $test_command (CI=true, no terminal, no input)"
step "apt-get update" inside "apt-get update" &&
  step "first install line" inside "${install_lines[0]} -y" &&
  step "first command" inside "$first_command" &&
  step "second install line" inside "${install_lines[1]} -y" &&
  step "test command" inside "$test_command" || status=$?

echo
echo "== times (the clone in /root, mode $(stat -c %a "$root/root"))"
cat "$root.times"
rm -f "$root.times" "$root.log"
exit "$status"
