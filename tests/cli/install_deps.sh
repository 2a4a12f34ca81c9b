#!/usr/bin/env bash
# tools/install-deps.sh on a simulated fresh machine: stand-ins for
# dpkg-query, dpkg, apt-get, id, node and npm on a PATH without the real
# ones record what is asked. Every package the script checks must end up
# installed, Node.js and npm among them when there is none; a second run
# installs nothing; without root nothing is installed and the missing
# packages are named.
#   install_deps.sh SOURCE_DIR
set -u
src=$1
source "$(dirname "$0")/scratch.sh"

# A copy of the checkout's script and lock file, so that the stand-in npm
# writes its node_modules there.
mkdir -p "$tmp/repo/tools" "$tmp/bin" "$tmp/state"
cp "$src/tools/install-deps.sh" "$tmp/repo/tools/"
cp "$src/package-lock.json" "$tmp/repo/"
# Of the real tools only coreutils, grep and bash, which every Debian root has.
for tool in bash dirname grep cat cp chmod mkdir; do ln -s "$(command -v $tool)" "$tmp/bin/$tool"; done

stand_in() {  # stand_in NAME BODY
  printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$tmp/bin/$1"
  chmod +x "$tmp/bin/$1"
}
# The machine's state: the packages installed, one a line, and the asks.
stand_in dpkg-query 'p=${!#}
echo "$p" >>"$STATE/queried"
grep -qxF -- "$p" "$STATE/installed" 2>/dev/null && printf "install ok installed"; exit 0'
stand_in dpkg 'case $1 in
  --print-foreign-architectures) cat "$STATE/foreign" 2>/dev/null ;;
  --add-architecture) echo "$2" >>"$STATE/foreign" ;;
esac'
stand_in apt-get 'echo "$*" >>"$STATE/apt-get"
[ "$1" = update ] && exit 0
for a in "$@"; do
  case $a in
    install|-*) ;;
    *) echo "$a" >>"$STATE/installed"
       [ "$a" = nodejs ] && { printf "#!%s\necho v18.20.4\n" "$BASH" >"$BIN/node"; chmod +x "$BIN/node"; }
       [ "$a" = npm ] && { cp "$STANDINS/npm" "$BIN/npm"; } ;;
  esac
done
exit 0'
stand_in id '[ "$1" = -u ] && echo "${UID_SHOWN:-0}"'
mkdir -p "$tmp/standins"
cat >"$tmp/standins/npm" <<EOF
#!$(command -v bash)
echo "\$*" >>"\$STATE/npm"
[ "\$1" = ci ] && mkdir -p node_modules
exit 0
EOF
chmod +x "$tmp/standins/npm"

install_deps() {  # install_deps STATE [UID] -> output in STATE/out, status in STATE/rc
  local state=$1
  mkdir -p "$state"
  STATE=$state BIN=$tmp/bin STANDINS=$tmp/standins UID_SHOWN=${2:-0} PATH=$tmp/bin \
    "$tmp/bin/bash" "$tmp/repo/tools/install-deps.sh" >"$state/out" 2>&1
  echo $? >"$state/rc"
}

# A fresh machine, as root.
s=$tmp/state/fresh
install_deps "$s"
[ "$(cat "$s/rc")" = 0 ] || fail "fresh machine: exit $(cat "$s/rc"): $(cat "$s/out")"
sort -u "$s/queried" >"$s/q"
sort -u "$s/installed" >"$s/i" 2>/dev/null || : >"$s/i"
never=$(comm -23 "$s/q" "$s/i" | tr '\n' ' ')
[ -z "$never" ] || fail "checked but never installed: $never"
for p in nodejs npm flightgear fonts-dejavu-extra chromium wine32:i386; do
  grep -qxF "$p" "$s/i" || fail "fresh machine: $p is not installed"
done
grep -qx i386 "$s/foreign" 2>/dev/null || fail "fresh machine: the i386 architecture is not added"
grep -qx "ci --no-audit --no-fund --loglevel=error" "$s/npm" 2>/dev/null || fail "fresh machine: npm ci did not run"
[ -f "$tmp/repo/node_modules/.installed-package-lock.json" ] || fail "fresh machine: the lock installed is not kept"

# Everything there: nothing asked of apt-get or npm.
rm -f "$s/apt-get" "$s/npm"
install_deps "$s"
[ "$(cat "$s/rc")" = 0 ] || fail "second run: exit $(cat "$s/rc"): $(cat "$s/out")"
[ ! -e "$s/apt-get" ] || fail "second run asked apt-get: $(cat "$s/apt-get")"
[ ! -e "$s/npm" ] || fail "second run ran npm: $(cat "$s/npm")"
[ ! -s "$s/out" ] || fail "second run printed: $(cat "$s/out")"

# A machine with packages missing and no root: nothing installed, the
# missing packages named, exit 1.
# A changed lock file is installed again.
echo "{}" >>"$tmp/repo/package-lock.json"
install_deps "$s"
grep -q "^ci " "$s/npm" 2>/dev/null || fail "a changed package-lock.json is not installed again"

rm -f "$tmp/bin/node" "$tmp/bin/npm"
u=$tmp/state/user
install_deps "$u" 1000
[ "$(cat "$u/rc")" = 1 ] || fail "no root: exit $(cat "$u/rc")"
[ ! -e "$u/apt-get" ] || fail "no root: apt-get was asked: $(cat "$u/apt-get")"
for p in nodejs npm flightgear; do
  grep -q "needs root: .*$p" "$u/out" || fail "no root: the message does not name $p: $(cat "$u/out")"
done

if [ $failed -eq 0 ]; then echo "install-deps: all cases pass"; fi
exit $failed
