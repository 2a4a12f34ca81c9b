#!/usr/bin/env bash
# panelhost check and render on panel files in the style of every era
# (tests/fixtures/panels): each reports exactly its real problems, once, at
# their lines, with the exit status a designer can script on; render shows
# the gauges that cannot be loaded as labelled outlines.
source "$(dirname "$0")/common.sh"
fixtures=$4

# check_panel FIXTURE STATUS SUMMARY [LINE:TEXT]...: the status, the
# summary line, and exactly these diagnostics of the fixture's file, but
# the warnings about our gauges' zoom windows the panel lacks (one per
# gauge; the panels are other aircraft's), which zoom_warnings counts.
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
  grep -v "from its zoom area" "$tmp/err" >"$tmp/err.rest"
  [ "$(wc -l <"$tmp/err.rest")" -eq $# ] || fail "check $cfg: not $# diagnostics: $(cat "$tmp/err.rest")"
}
zoom_warnings() { grep -c "from its zoom area" "$tmp/err"; }
listed() {  # listed TEXT: a line of check's listing
  grep -qF -- "$1" "$tmp/out" || fail "no '$1' in the listing: $(cat "$tmp/out")"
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
# Our gauges in another aircraft's panel: each zoom area whose window the
# panel lacks is named, with the ident to add (the clock's pop-up there is
# 10010, not the 1010 the Clock opens).
[ "$(zoom_warnings)" -eq 3 ] || fail "fs2004_tool: not 3 zoom warnings: $(cat "$tmp/err")"
grep -qF "panel.cfg:20: warning: gauge Clock opens and closes window 1010 from its zoom area, and the panel has no window with ident=1010: a click there does nothing; add a [WindowNN] section with ident=1010" "$tmp/err" \
  || fail "fs2004_tool: the Clock's zoom window is not named: $(cat "$tmp/err")"
check_panel "$f/fsx/panel.cfg" 1 "summary: 3 windows, 2 virtual cockpits, 9 gauges placed, 3 missing" \
  "13:note: render_3d_window= is not used" \
  "17:module Config (Config.so) not found" \
  "27:module fs9gps (fs9gps.so) not found" \
  "39:warning: background_color=0,0,0: black is not drawn" \
  "55:note: [Color] is not used"
listed 'VCockpit01 "$Panel_1" 512 x 512 at (0, 1040) not drawn (--virtual-cockpit draws it)'
# The pop-ups are sized against Window00's 1000 units across the screen.
listed 'Window02 "Mini Panel" 409.6 x 153.6 at (0, 51.2) hidden'
check_panel "$f/large/panel.cfg" 1 "summary: 10 windows, 0 virtual cockpits, 16 gauges placed, 31 missing" \
  "28:module Tourer (Tourer.so) not found" "36:module Switches (Switches.so) not found" \
  "40:module Config (Config.so) not found" "42:module Sound (Sound.so) not found" \
  "51:module Avionics (Avionics.so) not found" "64:module fs9gps (fs9gps.so) not found" \
  "71:module Engine (Engine.so) not found" "128:note: [Views]" "132:note: [Default View]"
grep -qxF "  missing Tourer.so (module file not found): 13 gauges, lines 28, 31, 32, 33, 34, 35, 41, 43, 81, 100, 124, 125, 126" \
  "$tmp/out" || fail "large: the summary does not group Tourer's gauges: $(grep missing "$tmp/out")"

# A trainer of 2002 edited by hand: the window and the gauge after a gap
# in the numbers are not created and not loaded, as check says; the sound
# and system gauges of size 0 are counted; the form without '!' places
# the file's first gauge; names match in any letter case.
check_panel "$f/fs2002_gaps/panel.cfg" 1 \
  "summary: 3 windows, 0 virtual cockpits, 6 gauges placed, 3 missing, 1 window not created, 1 gauge line after a gap not loaded" \
  "9:Window04 follows Window02: the simulator stops creating windows at the first missing number, so this window and those after it are not created" \
  "19:warning: gauge02=Kestrum names no gauge, and Kestrum.so holds 8" \
  "20:module Sound (Sound.so) not found" "21:module Logic (Logic.so) not found" \
  "23:gauge07 follows gauge05: the simulator stops reading gauges at the first missing number, so this gauge and those after it are not loaded" \
  "27:warning: window_pos=0.6 gives one number" "40:module Compass (Compass.so) not found"
listed "  gauge00 Kestrum!ASI at (30, 29) 110 x 110"
listed "  gauge02 Kestrum (its first gauge, Vsi) at (290, 29) 110 x 110"
listed "  gauge03 Sound!Engine at (0, 0) 48 x 48 missing: module file not found"
listed "  gauge07 Kestrum!Man not loaded: after the gap in the gauge numbers"
listed 'Window04 "Lights" not created: after the gap in [Window Titles]'
listed 'Window01 "Radios" 300 x 160 at (480, 0) hidden'

# An FSX-era panel: the main panel placed by fractions, a crew pop-up sized
# against Window00 (740 of 1024 units across a 1280 screen), keys of one
# number, a head-up display over the whole screen, windows with neither
# size nor bitmap, and virtual-cockpit sheets drawn only on request.
check_panel "$f/fsx_hud/panel.cfg" 1 "summary: 5 windows, 2 virtual cockpits, 9 gauges placed, 5 missing" \
  "23:module Systems (Systems.so) not found" "31:module Crew (Crew.so) not found" \
  "35:warning: window_size=0.32 gives one number: read as the width, the height keeping the window's proportions" \
  "36:warning: window_pos=0.66 gives one number" \
  "39:warning: pixel_size= belongs to a [VCockpitNN] texture sheet: the simulator ignores it in a [WindowNN]" \
  "40:module fs9gps (fs9gps.so) not found" \
  "42:warning: [Window03] has neither size_mm= nor a background bitmap: its units are taken as 1024 by 768" \
  "45:warning: background_color=0,0,0: black is not drawn, so where no bitmap covers the window it shows what lies beneath (a window meant to be seen through) (also on lines 59, 69)" \
  "46:warning: alpha_blend= is not applied" "50:module Hud (Hud.so) not found" \
  "52:warning: [Window04] has neither size_mm= nor a background bitmap" \
  "61:warning: pixel_size=1024 gives one number" "66:module Sound (Sound.so) not found"
listed 'Window01 "Crew" 925 x 375 at (0, 0) ident 10050'
listed 'Window02 "GPS" 409.6 x 339.537 at (844.8, 0) hidden ident GPS_PANEL'
listed 'VCockpit01 "$Panel_1" 1024 x 1024 at (0, 1040) not drawn (--virtual-cockpit draws it)'
# The screen alone by default; the sheets below it on request. The
# head-up display is seen through: the main panel shows under it.
"$host" render "$f/fsx_hud/panel.cfg" "${common[@]}" --out "$tmp/hud.png" >/dev/null 2>&1
[ "$(identify -format '%w %h' "$tmp/hud.png" 2>/dev/null)" = "1280 1024" ] || fail "the HUD panel is not drawn 1280 by 1024 alone"
panel_red=$(convert "$tmp/hud.png" -crop 1x1+640+1000 -format '%[fx:round(255*r)]' info: 2>/dev/null)
[ "${panel_red:-0}" -ge 50 ] && [ "${panel_red:-0}" -le 70 ] || fail "the main panel does not show through the HUD (red ${panel_red:-none})"
"$host" render "$f/fsx_hud/panel.cfg" "${common[@]}" --virtual-cockpit --out "$tmp/hud_vc.png" >/dev/null 2>&1
[ "$(identify -format '%w %h' "$tmp/hud_vc.png" 2>/dev/null)" = "1280 2039" ] || fail "--virtual-cockpit: not 1280 by 2039: $(identify "$tmp/hud_vc.png")"

# A symbolic link in the panel's folder that leads out of it: the library
# it names is not loaded, the bitmap not read.
mkdir -p "$tmp/links/panel" "$tmp/links/elsewhere"
cp "$gauges/Chronel.so" "$tmp/links/elsewhere/Stray.so"
cp "$f/fs2002_gaps/panel.bmp" "$tmp/links/elsewhere/out.bmp"
ln -s ../elsewhere/Stray.so "$tmp/links/panel/Stray.so"
ln -s ../elsewhere/out.bmp "$tmp/links/panel/out.bmp"
printf '[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=400,100\nfile=out.bmp\ngauge00=Stray!Adf, 0, 0\n' >"$tmp/links/panel/panel.cfg"
check_panel "$tmp/links/panel/panel.cfg" 1 "summary: 1 windows, 0 virtual cockpits, 0 gauges placed, 1 missing" \
  "5:background out.bmp lies outside" "6:module path Stray ($tmp/links/panel/Stray.so, a symbolic link) reaches outside"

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
