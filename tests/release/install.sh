#!/usr/bin/env bash
# make install's tree: installed under a temporary PREFIX, then moved
# elsewhere and run from a third folder. The installed panelhost finds its
# modules, bitmaps and default panel from its own folder: check, list,
# render and serve work; no path of the checkout or the build is in it;
# the man page and the gauge pages are there.
#   install.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source=$2
source "$(dirname "$0")/../cli/scratch.sh"
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$tmp/prefix" --strip >"$tmp/log" 2>&1 || { echo "FAIL: install: $(cat "$tmp/log")"; exit 1; }
mv "$tmp/prefix" "$tmp/moved"
root=$tmp/moved
host=$root/bin/panelhost
for f in bin/panelhost lib/panelhost/gauges/Kestrum.so lib/panelhost/gauges/Navrel.so lib/panelhost/gauges/Chronel.so \
  share/panelhost/resources/kestrum/256.bmp share/panelhost/panels/default/panel.cfg share/man/man1/panelhost.1 \
  share/doc/panelhost/gauges/index.html share/doc/panelhost/gauges/Kestrum-Vsi.html share/doc/panelhost/INSTALL.md; do
  [ -f "$root/$f" ] || fail "$f is not installed"
done
for f in "$host" "$root"/lib/panelhost/gauges/*.so; do
  for p in "$source" "$build"; do
    grep -qaF "$p" "$f" && fail "$(basename "$f") holds the path $p"
  done
done
grep -q '^\.TH PANELHOST 1' "$root/share/man/man1/panelhost.1" || fail "the man page has no title line"
grep -q 'panelhost check' "$root/share/man/man1/panelhost.1" || fail "the man page has not the commands' usage"

mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere" || exit 1
"$host" check >"$tmp/out" 2>"$tmp/err" || fail "check of the default panel exits $?: $(cat "$tmp/err")"
[ -s "$tmp/err" ] && fail "check of the default panel printed: $(cat "$tmp/err")"
grep -q 'summary: 12 windows, 0 virtual cockpits, 26 gauges placed, 0 missing' "$tmp/out" ||
  fail "check of the default panel: $(tail -3 "$tmp/out")"
"$host" list Kestrum --json >"$tmp/list" 2>"$tmp/err" || fail "list Kestrum: $(cat "$tmp/err")"
grep -q '"name":"Vsi"' "$tmp/list" || fail "list Kestrum: $(cat "$tmp/list")"
"$host" render --at 30 --out "$tmp/elsewhere/panel.png" >/dev/null 2>"$tmp/err" || fail "render: $(cat "$tmp/err")"
[ -s panel.png ] || fail "render wrote no picture"
"$host" render --module "$root/lib/panelhost/gauges/Navrel.so" --gauge DME --out dme.png 2>"$tmp/err" ||
  fail "render of one gauge: $(cat "$tmp/err")"

"$host" serve --port 0 >"$tmp/serve" 2>"$tmp/serve.err" &
server=$!
url=
for _ in $(seq 1 300); do
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$tmp/serve" | head -1)
  [ -n "$url" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.2
done
if [ -z "$url" ]; then
  fail "serve printed no address: $(cat "$tmp/serve" "$tmp/serve.err")"
else
  # python3 is installed by the install step; curl is not.
  page=$(python3 -c 'import sys, urllib.request
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
sys.stdout.write(opener.open(sys.argv[1], timeout=30).read().decode("utf-8", "replace"))' "$url" 2>&1)
  case "$page" in *"<html"*|*"<!DOCTYPE"*|*"<!doctype"*) ;; *) fail "serve's page: ${page:0:200}" ;; esac
fi

[ $failed -eq 0 ] && echo "install: all passed"
exit $failed
