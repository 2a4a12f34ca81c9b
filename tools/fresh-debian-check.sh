#!/usr/bin/env bash
# fresh-debian-check.sh [--keep] [--busy] [REF]
#
# The README's two commands, `make demo` then `make test`, run as root on a
# fresh Debian 12: a root made with `debootstrap --variant=minbase bookworm`
# plus make, git and ca-certificates (no compiler, no Python, no Node), into
# which this checkout is cloned at REF (HEAD by default). Run it before
# resolving a change to what the project needs; it is not part of
# `make test`: it downloads about 2.5 GB and takes long.
#
# Needs root and debootstrap (tools/install-deps.sh installs it). The new
# root takes this machine's apt sources, certificate authorities, name
# servers and npm configuration, which its network needs. It is made in
# $FRESH_ROOT (/var/tmp/panel-fresh-debian by default) and removed at the
# end unless --keep is given; the logs and times stay beside it
# ($FRESH_ROOT.log/). Exit status: 0 when both commands passed.
#
# --busy runs `make test` twice in a row while two busy loops (`yes`) keep
# both cores loaded: the suite must give the same answer on a loaded machine.
set -euo pipefail

keep=0
busy=0
while [ $# -gt 0 ]; do
  case $1 in
    --keep) keep=1; shift ;;
    --busy) busy=1; shift ;;
    -*) echo "fresh-debian-check: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
checkout=$(cd "$(dirname "$0")/.." && pwd)
ref=$(git -C "$checkout" rev-parse "${1:-HEAD}")
root=${FRESH_ROOT:-/var/tmp/panel-fresh-debian}
logs=$root.log

[ "$(id -u)" -eq 0 ] || { echo "fresh-debian-check: run it as root (debootstrap and chroot need it)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "fresh-debian-check: debootstrap is missing: run tools/install-deps.sh" >&2; exit 2; }

# This machine's Debian mirror: the first one its apt sources list for bookworm.
mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
         awk '/^URIs:/ { uri = $2 } /^Suites:/ && / bookworm( |$)/ && uri { print uri; exit }')
if [ -z "$mirror" ]; then
  mirror=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
fi
[ -n "$mirror" ] || { echo "fresh-debian-check: no bookworm mirror in this machine's apt sources" >&2; exit 2; }

still_mounted() { grep -qF " $root/" /proc/mounts; }
mounted=()
loops=()
stop_loops() {
  [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null || true
  loops=()
}
cleanup() {
  local i
  stop_loops
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -lR "${mounted[i]}" || true
  done
  if [ $keep -eq 0 ]; then
    if still_mounted; then
      echo "fresh-debian-check: something is still mounted under $root: not removed" >&2
    else
      rm -rf --one-file-system "$root"
    fi
  fi
}

if still_mounted; then
  echo "fresh-debian-check: something is mounted under $root (an earlier run?): unmount it first" >&2
  exit 2
fi
trap cleanup EXIT
rm -rf --one-file-system "$root" "$logs"
mkdir -p "$root" "$logs"
echo "fresh-debian-check: making a Debian 12 minbase root in $root (log: $logs/debootstrap.log)"
start=$(date +%s)
debootstrap --variant=minbase --include=make,git,ca-certificates bookworm "$root" "$mirror" >"$logs/debootstrap.log" 2>&1
echo "fresh-debian-check: root made in $(( $(date +%s) - start )) s"

# What the network needs: apt sources, certificate authorities, name
# servers, npm's registry setting.
rm -f "$root/etc/apt/sources.list"
cp -a /etc/apt/sources.list "$root/etc/apt/" 2>/dev/null || true
cp -a /etc/apt/sources.list.d/. "$root/etc/apt/sources.list.d/"
cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
rm -f "$root/etc/resolv.conf"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
for f in /etc/npmrc /usr/etc/npmrc; do
  [ -f "$f" ] && mkdir -p "$root$(dirname "$f")" && cp "$f" "$root$f"
done
# No service starts inside the root: nothing outlives the check.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"

mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys" && mounted+=("$root/sys")
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" && mounted+=("$root/dev")

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt /bin/bash -c "$1"
}
in_root "update-ca-certificates >/dev/null"

git clone -q --no-local "$checkout" "$root/root/panel"
git -C "$root/root/panel" checkout -q "$ref"
echo "fresh-debian-check: $(git -C "$root/root/panel" log -1 --format='%h %s')"

status=0
runs=(demo test)
[ $busy -eq 0 ] || runs=(demo test test-busy-2)
for run in "${runs[@]}"; do
  target=${run%%-*}
  if [ $busy -eq 1 ] && [ "$target" = test ] && [ ${#loops[@]} -eq 0 ]; then
    yes >/dev/null & loops+=($!)
    yes >/dev/null & loops+=($!)
    echo "fresh-debian-check: two busy loops started (pids ${loops[*]})"
  fi
  echo "fresh-debian-check: make $target (log: $logs/$run.log)"
  start=$(date +%s)
  rc=0
  in_root "cd /root/panel && make $target" >"$logs/$run.log" 2>&1 || rc=$?
  seconds=$(( $(date +%s) - start ))
  echo "make $target${loops[*]:+ (two busy loops)}: exit $rc in $seconds s" | tee -a "$logs/times"
  if [ $rc -ne 0 ]; then
    tail -n 40 "$logs/$run.log"
    status=1
    break
  fi
done
stop_loops
exit $status
