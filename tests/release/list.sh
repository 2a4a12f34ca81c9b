#!/usr/bin/env bash
# panelhost list: every module's gauges with their sizes and the window
# idents their zoom areas toggle (found by clicking), by name and by file,
# as text and JSON; the mistakes a user makes; and, given a win32 build,
# the same JSON from the .gau files under Wine.
#   list.sh PANELHOST GAUGES_DIR RESOURCES [WIN32_BUILD_DIR]
source "$(dirname "$0")/../cli/common.sh"
win32=${4:-}

# What the panel needs to know of each gauge: module, size, pixels, idents.
cat >"$tmp/want" <<'WANT'
Kestrum Vsi 115 302x302 1007
Kestrum Asi 115 302x302 1001
Kestrum Rpm 115 302x302 1004
Kestrum Altimetro 115 307x311 1003
Kestrum Altimetro2 115 307x311 1003
Kestrum Man 115 302x302 1009
Kestrum Turn 115 302x302 1005
Kestrum hsi 120 354x353 1006
Navrel Vor1 110 302x302 1004
Navrel Vor2 110 302x302 1002
Navrel DME 200 320x320 1011
Chronel Adf 110 302x302 1008
Chronel Clock 70 302x302 1010
WANT
flatten() {  # JSON of one module on stdin -> "Module Gauge size WxH idents" lines
  /usr/bin/python3 -c '
import json, sys
d = json.load(sys.stdin)
m = d["module"].rsplit(".", 1)[0]
for g in d["gauges"]:
    print(m, g["name"], g["size_mm"], "%dx%d" % (g["width"], g["height"]), ",".join(map(str, g["windows"])))'
}
: >"$tmp/got"
for m in Kestrum Navrel Chronel; do
  "$host" list "$m" --json "${common[@]}" >"$tmp/$m.json" 2>"$tmp/err" || fail "list $m --json: $(cat "$tmp/err")"
  flatten <"$tmp/$m.json" >>"$tmp/got" 2>/dev/null || fail "list $m --json is not JSON: $(cat "$tmp/$m.json")"
done
diff "$tmp/want" "$tmp/got" >"$tmp/diff" || fail "list --json differs from the gauge table: $(cat "$tmp/diff")"

# Text, and a module named by its file.
"$host" list "$gauges/Navrel.so" --resources "$resources" >"$tmp/out" 2>"$tmp/err" || fail "list FILE: $(cat "$tmp/err")"
[ "$(head -1 "$tmp/out")" = "Navrel.so: 3 gauges" ] || fail "list FILE's first line: $(head -1 "$tmp/out")"
grep -Eq '^  DME +200 mm +320 x 320 +distance, speed and time-to-station readout  \(windows 1011\)$' "$tmp/out" ||
  fail "list's DME line: $(cat "$tmp/out")"

# Mistakes: each a one-line message and exit 2.
printf 'not a module\n' >"$tmp/text.so"
while IFS='|' read -r args want; do
  # shellcheck disable=SC2086
  "$host" list $args "${common[@]}" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ $rc -eq 2 ] || fail "list $args exits $rc, not 2"
  grep -qF -- "$want" "$tmp/err" || fail "list $args: no '$want' in: $(cat "$tmp/err")"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "list $args: more than one line: $(cat "$tmp/err")"
  [ -s "$tmp/out" ] && fail "list $args wrote to stdout"
done <<CASES
|list needs a module
Nowhere|Nowhere: no such module file, nor Nowhere.so in the module folders
$tmp/text.so|panelhost: 
Kestrum --jsn|unknown argument: --jsn
Kestrum Navrel|unknown argument: Navrel
CASES

# The .gau files under Wine give the same gauges.
if [ -n "$win32" ]; then
  export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$win32/wineprefix}
  : >"$tmp/got32"
  for m in Kestrum Navrel Chronel; do
    wine "$win32/bin/panelhost.exe" list "$win32/gauges/$m.gau" --json >"$tmp/$m.32" 2>"$tmp/err" ||
      fail "panelhost.exe list $m.gau: $(cat "$tmp/err")"
    tr -d '\r' <"$tmp/$m.32" | flatten >>"$tmp/got32" 2>/dev/null || fail "panelhost.exe list $m.gau: $(cat "$tmp/$m.32")"
  done
  diff "$tmp/want" "$tmp/got32" >"$tmp/diff" || fail "list of the .gau files differs: $(cat "$tmp/diff")"
fi

[ $failed -eq 0 ] && echo "list: all passed"
exit $failed
