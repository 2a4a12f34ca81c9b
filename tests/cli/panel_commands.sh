#!/usr/bin/env bash
# panelhost's panel commands end to end: the default panel checked, a panel
# with mistakes still drawn with each mistake named, a short flight run into
# frames and a page, and the usage errors.
source "$(dirname "$0")/common.sh"

# The default panel loads without a word and holds all thirteen gauges.
"$host" check "${common[@]}" >"$tmp/out" 2>"$tmp/err" || fail "check of the default panel: $(cat "$tmp/err")"
[ -s "$tmp/err" ] && fail "check of the default panel printed: $(cat "$tmp/err")"
for g in Asi Vsi Rpm Man Altimetro Altimetro2 Turn hsi Vor1 Vor2 DME Adf Clock; do
  awk '/^Window00/{on=1;next} /^Window/{on=0} on' "$tmp/out" | grep -q "!$g at" || fail "the main window has no $g"
done
[ "$(grep -c ' ident 10' "$tmp/out")" -eq 11 ] || fail "the default panel has not eleven pop-ups: $(cat "$tmp/out")"

# A panel with mistakes: each named at its line, the rest drawn, exit 1.
cat >"$tmp/p.cfg" <<'CFG'
[Window Titles]
Window00=Main
[Window00]
size_mm=400,200
gauge00=Kestrum!Asi 10, 10
gauge01=Kestrum!Vsi, 150, 10
gauge02=Nowhere!Vsi, 10, 10
gauge03=Kestrum!Nope, 10, 10
CFG
cat >"$tmp/s.scenario" <<'SCN'
panelhost-scenario 1
start 38.5 -97.7 1000 90
at 0 master on ; rpm 1000 over 1 ; click Vsi 150 100
at 2 speed 40 rate 10
at 10 end
SCN
"$host" render "$tmp/p.cfg" --scenario "$tmp/s.scenario" --at 5 --overlay mouse "${common[@]}" --out "$tmp/p.png" \
  >"$tmp/out" 2>"$tmp/err"
rc=$?
[ $rc -eq 1 ] || fail "render of a panel with mistakes exits $rc, not 1"
[ -s "$tmp/p.png" ] || fail "render of a panel with mistakes wrote no picture"
for want in "p.cfg:5: warning: gauge00 gives x but no y" "p.cfg:5: gauge Kestrum!Asi 10: Kestrum.so has no gauge named Asi 10" "p.cfg:6: warning: gauge Vsi opens and closes window 1007 from its zoom area" "p.cfg:7: module Nowhere (Nowhere.so) not found" "p.cfg:8: gauge Kestrum!Nope: Kestrum.so has no gauge named Nope"; do
  grep -qF "$want" "$tmp/err" || fail "no '$want' in: $(cat "$tmp/err")"
done
[ "$(grep -c 'p.cfg:' "$tmp/err")" -eq 5 ] || fail "expected five problems: $(cat "$tmp/err")"

# A short run: a frame every half second of ten, and the page.
"$host" run --scenario "$tmp/s.scenario" --fps 2 --width 320 --out "$tmp/run" --fail 6@4 "${common[@]}" \
  >"$tmp/out" 2>"$tmp/err" || fail "run: $(cat "$tmp/err")"
# 21 moments on the page; a frame identical to the one before is not
# written again, the page shows the earlier file.
listed=$(grep -o '"file":"frame_[0-9]*\.png"' "$tmp/run/index.html" | cut -d'"' -f4)
[ "$(echo "$listed" | wc -l)" -eq 21 ] || fail "the page lists $(echo "$listed" | wc -l) moments, not 21"
for f in $listed; do [ -s "$tmp/run/$f" ] || fail "the page shows $f, which run did not write"; done
written=$(ls "$tmp/run"/frame_*.png | wc -l)
[ "$written" -eq "$(echo "$listed" | sort -u | wc -l)" ] || fail "run wrote $written frames, the page shows others"
[ -s "$tmp/run/mouse_areas.png" ] && grep -q '"file":"mouse_areas.png"' "$tmp/run/index.html" ||
  fail "no picture of the mouse areas linked from the page"
grep -q 'airspeed indicator failed (failure 6)' "$tmp/run/index.html" || fail "the page's log has no failure"
# The flight's numbers: a header and a row a step (18 a second) from 0 to 10 s, linked from the page.
rows=$(($(wc -l <"$tmp/run/flight.csv") - 1))
[ "$rows" -eq 181 ] || fail "flight.csv has $rows rows, not 181"
head -1 "$tmp/run/flight.csv" | grep -q '"61 airspeed (kt)"' || fail "flight.csv has no airspeed column"
grep -q '"file":"flight.csv"' "$tmp/run/index.html" || fail "flight.csv is not linked from the page"
grep -q 'ms a frame' "$tmp/err" || fail "run gave no time per frame: $(cat "$tmp/err")"

# The same run as a video: one file the page plays, no frames.
"$host" run --scenario "$tmp/s.scenario" --fps 2 --width 321 --out "$tmp/vrun" --video "$tmp/vrun/flight o'clock.webm" \
  "${common[@]}" >"$tmp/out" 2>"$tmp/err" || fail "run --video: $(cat "$tmp/err")"
[ "$(head -c 4 "$tmp/vrun/flight o'clock.webm" | od -An -tx1 | tr -d ' ')" = 1a45dfa3 ] || fail "run --video wrote no WebM file"
grep -q '"video":"flight o\\u0027clock.webm"' "$tmp/vrun/index.html" || fail "the page does not play the video"
! ls "$tmp/vrun"/frame_*.png >/dev/null 2>&1 || fail "run --video also wrote frames"
! ls -a "$tmp/vrun" | grep -q partial || fail "run --video left its temporary file"

# Usage errors: one line, exit 2, nothing written.
expect() {  # expect WANTED-TEXT ARGS...
  local want=$1
  shift
  "$host" "$@" >"$tmp/out" 2>"$tmp/err"
  local rc=$?
  if [ $rc -ne 2 ] || ! grep -q -- "$want" "$tmp/err"; then fail "$* -> rc $rc, stderr: $(cat "$tmp/err")"; fi
}
expect "--out FILE.png is required" render "${common[@]}"
expect "malformed --fps 0" run --fps 0 "${common[@]}"
expect "must end in .mp4" run --video "$tmp/flight.avi" "${common[@]}"
expect "malformed --fail 6@soon" run --fail 6@soon "${common[@]}"
expect "unknown overlay" render --overlay keys --out "$tmp/x.png" "${common[@]}"
expect "unknown argument: --at" run --at 3 "${common[@]}"
printf 'panelhost-scenario 1\nat 1 hover\n' >"$tmp/bad.scenario"
expect "bad.scenario:2: unknown command 'hover'" run --scenario "$tmp/bad.scenario" "${common[@]}"
expect "none.scenario: no such file" render --scenario "$tmp/none.scenario" --out "$tmp/x.png" "${common[@]}"
printf '[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=1,100000\n' >"$tmp/tall.cfg"
expect "an image may have; choose a smaller --width" render "$tmp/tall.cfg" --out "$tmp/x.png" "${common[@]}"
[ -e "$tmp/x.png" ] && fail "a failed render wrote its picture"

if [ $failed -eq 0 ]; then echo "panel commands: all cases pass"; fi
exit $failed
