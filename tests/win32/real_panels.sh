#!/usr/bin/env bash
# panelhost.exe check under Wine on panel files of several eras: the .gau
# modules found with the win32 build's extension, backgrounds of every kind
# read by the system's own bitmap loader, a path out of the simulator's tree
# refused, and the same summaries as the native build.
#
# usage: real_panels.sh WIN32_BUILD_DIR FIXTURES
set -u
win32=$1
fixtures=$2
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$win32/wineprefix}
command -v wine >/dev/null || { echo "FAIL: wine is not installed"; exit 1; }
[ -x "$win32/bin/panelhost.exe" ] || { echo "FAIL: $win32/bin/panelhost.exe is not built"; exit 1; }
wineboot --init >/dev/null 2>&1
source "$(dirname "$0")/../cli/scratch.sh"

# check_panel FIXTURE STATUS SUMMARY [TEXT]...
check_panel() {
  local cfg=$1 status=$2 summary=$3
  shift 3
  wine "$win32/bin/panelhost.exe" check "$cfg" --modules "$win32/gauges" >"$tmp/out" 2>"$tmp/err"
  local rc=$?
  tr -d '\r' <"$tmp/out" >"$tmp/out.txt"
  [ $rc -eq "$status" ] || fail "check $cfg exits $rc, not $status: $(cat "$tmp/err")"
  grep -qxF "$summary" "$tmp/out.txt" || fail "check $cfg: no '$summary' in: $(grep summary "$tmp/out.txt")"
  for want in "$@"; do grep -qF -- "$want" "$tmp/err" || fail "check $cfg: no '$want' in: $(cat "$tmp/err")"; done
}

# A 4-bit and a 16-bit (5-6-5, version 5 header) background, no problem.
check_panel "$fixtures/fs2004_tool/panel.cfg" 0 "summary: 2 windows, 0 virtual cockpits, 4 gauges placed, 0 missing"
# An RLE8 background; the missing module is named with the .gau extension.
check_panel "$fixtures/fs98/panel.cfg" 1 "summary: 2 windows, 0 virtual cockpits, 2 gauges placed, 2 missing" \
  "module Trainer98 (Trainer98.gau) not found"
# A version 5 24-bit background and the virtual-cockpit sheets.
check_panel "$fixtures/fsx/panel.cfg" 1 "summary: 3 windows, 2 virtual cockpits, 9 gauges placed, 3 missing"
# Numbering gaps, gauges of size 0, the form without '!'; keys of one
# number, a see-through head-up display and sheets not drawn by default.
check_panel "$fixtures/fs2002_gaps/panel.cfg" 1 \
  "summary: 3 windows, 0 virtual cockpits, 6 gauges placed, 3 missing, 1 window not created, 1 gauge line after a gap not loaded" \
  "Window04 follows Window02" "module Sound (Sound.gau) not found"
check_panel "$fixtures/fsx_hud/panel.cfg" 1 "summary: 5 windows, 2 virtual cockpits, 9 gauges placed, 5 missing" \
  "window_size=0.32 gives one number"
# The aliased panel in a simulator's tree: its path out of the tree refused.
check_panel "$fixtures/sim/Aircraft/Alias Plane/panel/panel.cfg" 1 \
  "summary: 1 windows, 0 virtual cockpits, 2 gauges placed, 3 missing" "reaches outside the panel folder"

if [ $failed -eq 0 ]; then echo "real panels under Wine: all cases pass"; fi
exit $failed
