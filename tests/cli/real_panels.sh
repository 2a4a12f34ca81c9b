#!/usr/bin/env bash
# panelhost check and render on panel files in the style of every era
# (tests/fixtures/panels): each reports exactly its real problems, once, at
# their lines, with the exit status a designer can script on; render shows
# the gauges that cannot be loaded as labelled outlines.
source "$(dirname "$0")/common.sh"
fixtures=$4

# check_panel FIXTURE STATUS SUMMARY [LINE:TEXT]...: the status, the
# summary line, and exactly these diagnostics of the fixture's file.
check_panel() {
  local cfg=$1 status=$2 summary=$3
  shift 3
  "$host" check "$cfg" "${common[@]}" >"$tmp/out" 2>"$tmp/err"
  local rc=$?
  [ $rc -eq "$status" ] || fail "check $cfg exits $rc, not $status: $(cat "$tmp/err")"
  grep -qxF "$summary" "$tmp/out" || fail "check $cfg: no '$summary' in: $(grep summary "$tmp/out")"
  for want in "$@"; do
    grep -qF "panel.cfg:${want%%:*}: ${want#*:}" "$tmp/err" || fail "check $cfg: no '$want' in: $(cat "$tmp/err")"
  done
  [ "$(wc -l <"$tmp/err")" -eq $# ] || fail "check $cfg: not $# diagnostics: $(cat "$tmp/err")"
}

f=$fixtures
check_panel "$f/fs98/panel.cfg" 1 "summary: 2 windows, 0 virtual cockpits, 2 gauges placed, 2 missing" \
  "6:note: [VIEWS] is not used" \
  "17:module Trainer98 (Trainer98.so) not found in" \
  "26:note: [Default View] is not used"
grep -qF -- "--modules DIR (also line 24)" "$tmp/err" || fail "fs98: the second line of a missing module is not named"
check_panel "$f/fs2004_hand/panel.cfg" 1 "summary: 4 windows, 0 virtual cockpits, 12 gauges placed, 3 missing" \
  "19:module Config (Config.so) not found" \
  "22:module Glass is a folder of XML gauges" \
  "41:module fs9gps (fs9gps.so) not found" \
  "50:note: [Views] is not used"
check_panel "$f/fs2004_tool/panel.cfg" 0 "summary: 2 windows, 0 virtual cockpits, 4 gauges placed, 0 missing" \
  "14:note: transparent= is not used by panelhost (also on line 29)" \
  "15:note: nomenu=" "16:note: sizeable=" "17:note: child_3d=" "35:note: [Default View]"
check_panel "$f/fsx/panel.cfg" 1 "summary: 3 windows, 2 virtual cockpits, 9 gauges placed, 3 missing" \
  "13:note: render_3d_window= is not used" \
  "17:module Config (Config.so) not found" \
  "27:module fs9gps (fs9gps.so) not found" \
  "55:note: [Color] is not used"
check_panel "$f/large/panel.cfg" 1 "summary: 10 windows, 0 virtual cockpits, 16 gauges placed, 31 missing" \
  "28:module Tourer (Tourer.so) not found" "36:module Switches (Switches.so) not found" \
  "40:module Config (Config.so) not found" "42:module Sound (Sound.so) not found" \
  "51:module Avionics (Avionics.so) not found" "64:module fs9gps (fs9gps.so) not found" \
  "71:module Engine (Engine.so) not found" "128:note: [Views]" "132:note: [Default View]"
grep -qxF "  missing Tourer.so (module file not found): 13 gauges, lines 28, 31, 32, 33, 34, 35, 41, 43, 81, 100, 124, 125, 126" \
  "$tmp/out" || fail "large: the summary does not group Tourer's gauges: $(grep missing "$tmp/out")"

# An aircraft that aliases another's panel, in a simulator's tree: the
# Gauges folder's XML gauges and cabinet named for what they are, and a
# path out of the tree loads nothing.
check_panel "$f/sim/Aircraft/Alias Plane/panel/panel.cfg" 1 \
  "summary: 1 windows, 0 virtual cockpits, 2 gauges placed, 3 missing" \
  "3:note: the panel is read from" \
  "13:module GlassCockpit is a folder of XML gauges" \
  "14:module Radios is a cabinet of XML gauges" \
  "15:module path ..\\..\\..\\..\\Windows\\System32\\evil reaches outside"
grep -qF "Base Plane/panel/panel.cfg:13:" "$tmp/err" || fail "sim: the aliased panel's lines are not named by its own file"

# A lost background is something the panel cannot show: exit 1.
printf '[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=100,50\nfile=gone.bmp\n' >"$tmp/lost.cfg"
"$host" check "$tmp/lost.cfg" "${common[@]}" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ $rc -eq 1 ] || fail "a lost background exits $rc, not 1"
grep -qF "lost.cfg:5: background gone.bmp not found" "$tmp/err" || fail "lost background: $(cat "$tmp/err")"

# A control character and a broken byte are shown escaped, never raw.
printf '[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=100,50\nposition=\033[2J\xff\n' >"$tmp/esc.cfg"
"$host" check "$tmp/esc.cfg" "${common[@]}" >"$tmp/out" 2>"$tmp/err"
grep -qF 'position=\x1B[2J\xFF' "$tmp/err" || fail "escapes: $(cat -v "$tmp/err")"
LC_ALL=C grep -q $'\033' "$tmp/err" && fail "a raw escape character reached the terminal"

# Not a panel at all: exit 2, one line.
expect2() {  # expect2 WANTED-TEXT PATH
  "$host" check "$2" "${common[@]}" >"$tmp/out" 2>"$tmp/err"
  local rc=$?
  [ $rc -eq 2 ] && grep -qF -- "$1" "$tmp/err" || fail "check $2 -> rc $rc, stderr: $(cat "$tmp/err")"
}
expect2 "no such file" "$tmp/none.cfg"
expect2 "not a file" "$tmp"
printf 'just some text\n' >"$tmp/text.cfg"
expect2 "this is not a panel configuration" "$tmp/text.cfg"
printf '[fltsim]\nalias=Nowhere\\panel\n' >"$tmp/alias.cfg"
expect2 "alias=Nowhere\\panel names no panel.cfg" "$tmp/alias.cfg"
"$host" check --screen 10x10 "${common[@]}" >"$tmp/out" 2>"$tmp/err"
[ $? -eq 2 ] && grep -qF "malformed --screen 10x10" "$tmp/err" || fail "--screen 10x10: $(cat "$tmp/err")"

# The larger panel drawn on a chosen screen: at its pixels, every missing
# gauge an outline (gauge17's magenta lines lie in its box).
"$host" render "$f/large/panel.cfg" --screen 1280x1024 "${common[@]}" --out "$tmp/large.png" >/dev/null 2>&1
[ "$(identify -format '%w %h' "$tmp/large.png" 2>/dev/null)" = "1280 1024" ] || fail "large render is not 1280 by 1024"
outline=$(convert "$tmp/large.png" -crop 204x54+178+952 +repage -fx '(r>0.7 && g<0.45 && b>0.55)' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null)
[ "${outline:-0}" -gt 300 ] || fail "gauge17's outline is not drawn (${outline:-no} magenta pixels)"

if [ $failed -eq 0 ]; then echo "real panels: all cases pass"; fi
exit $failed
