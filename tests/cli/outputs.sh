#!/usr/bin/env bash
# Nothing lost: no command replaces one of its inputs, a run replaces or
# removes only what an earlier run wrote (and only once it has started),
# and a run larger than its bounds is refused before it starts.
source "$(dirname "$0")/common.sh"
cp "$gauges/Kestrum.so" "$tmp/Kestrum.so"
# The Asi's zoom window is there, so that the panel loads without a word.
printf '[Window Titles]\nWindow00=M\nWindow01=A\n[Window00]\nsize_mm=300,100\ngauge00=Kestrum!Asi, 0, 0, 100\n[Window01]\nsize_mm=100,100\nvisible=0\nident=1001\n' >"$tmp/p.cfg"
printf "panelhost-scenario 1\nstart 38.5 -97.7 1000 90\nat 0 speed 150 rate 20\nat 2 end\n" >"$tmp/s.scenario"
printf "panelhost-scenario 1\nstart 38.5 -97.7 1000 90\nat 0 speed 150 rate 20\nat 1 end\n" >"$tmp/short.scenario"
printf 'panelhost-scenario 1\nstart 38.5 -97.7 1000 90\nat 1 hover\nat 2 end\n' >"$tmp/bad.scenario"
printf 'panelhost-scenario 1\nstart 38.5 -97.7 1000 90\nat 23:59:59 end\n' >"$tmp/day.scenario"
cp "$tmp/p.cfg" "$tmp/p.keep"
ln -s p.cfg "$tmp/link.cfg"

expect() {  # expect WANTED-TEXT ARGS...: exit 2 and the text in one line
  local want=$1
  shift
  "$host" "$@" >"$tmp/out" 2>"$tmp/err"
  local rc=$?
  if [ $rc -ne 2 ] || [ "$(wc -l <"$tmp/err")" -ne 1 ] || ! grep -qF -- "$want" "$tmp/err"; then
    fail "$* -> rc $rc, stderr: $(cat "$tmp/err")"
  fi
}

# Every input, under its own name or another, is refused as the output.
expect "is one of the inputs" render "$tmp/p.cfg" --out "$tmp/p.cfg" "${common[@]}"
expect "is one of the inputs" render "$tmp/p.cfg" --out "$tmp/link.cfg" "${common[@]}"
expect "is one of the inputs" render "$tmp/p.cfg" --scenario "$tmp/s.scenario" --out "$tmp/s.scenario" "${common[@]}"
mkdir -p "$tmp/res/kestrum"
cp "$resources"/kestrum/*.bmp "$tmp/res/kestrum/"
cp "$tmp/res/kestrum/256.bmp" "$tmp/256.keep"
expect "is one of the inputs" render --module "$gauges/Kestrum.so" --gauge Vsi --resources "$tmp/res" --out "$tmp/res/kestrum/256.bmp"
cmp -s "$tmp/res/kestrum/256.bmp" "$tmp/256.keep" || fail "the bitmap was changed"
expect "is one of the inputs" render --module "$tmp/Kestrum.so" --gauge Vsi --resources "$resources" --out "$tmp/Kestrum.so"
mkdir "$tmp/page"
cp "$tmp/p.cfg" "$tmp/page/index.html"
expect "index.html is one of the inputs" run "$tmp/page/index.html" --scenario "$tmp/s.scenario" --out "$tmp/page" "${common[@]}"
cmp -s "$tmp/page/index.html" "$tmp/p.keep" || fail "the panel named index.html was changed"
cmp -s "$tmp/p.cfg" "$tmp/p.keep" || fail "the panel file was changed"
cmp -s "$tmp/Kestrum.so" "$gauges/Kestrum.so" || fail "the module was changed"
[ -L "$tmp/link.cfg" ] || fail "the link to the panel was replaced"

# A run: a second, shorter run removes the first's extra frames; a run that
# cannot start leaves the earlier one as it was; a file no run wrote stops it.
run() { "$host" run "$tmp/p.cfg" --fps 2 --width 128 "${common[@]}" "$@" >"$tmp/out" 2>"$tmp/err"; }
mkdir "$tmp/run"
echo "mine" >"$tmp/run/notes.txt"
run --scenario "$tmp/s.scenario" --out "$tmp/run" || fail "run: $(cat "$tmp/err")"
[ "$(ls "$tmp/run" | grep -c '^frame_')" -eq 5 ] || fail "the first run wrote $(ls "$tmp/run")"
expect "bad.scenario:3: unknown command" run "$tmp/p.cfg" --scenario "$tmp/bad.scenario" --out "$tmp/run" "${common[@]}"
[ "$(ls "$tmp/run" | grep -c '^frame_')" -eq 5 ] || fail "a run that could not start removed frames: $(ls "$tmp/run")"
run --scenario "$tmp/short.scenario" --out "$tmp/run" || fail "second run: $(cat "$tmp/err")"
[ "$(ls "$tmp/run" | grep -c '^frame_')" -eq 3 ] || fail "the second run left $(ls "$tmp/run")"
[ "$(cat "$tmp/run/notes.txt")" = mine ] || fail "the user's file in the run's folder was touched"
mkdir "$tmp/mine"
echo "a picture of my own" >"$tmp/mine/frame_00001.png"
expect "frame_00001.png is there already and no earlier run wrote it" run "$tmp/p.cfg" --scenario "$tmp/s.scenario" \
  --out "$tmp/mine" "${common[@]}"
[ "$(cat "$tmp/mine/frame_00001.png")" = "a picture of my own" ] || fail "the user's picture was replaced"
[ "$(ls -A "$tmp/mine")" = frame_00001.png ] || fail "a refused run wrote into the folder: $(ls -A "$tmp/mine")"

# A file's bytes reach the terminal written out, not as commands.
printf 'panelhost-scenario 1\nstart 38.5 -97.7 1000 90\nat 1 \033]0;owned\007\nat 2 end\n' >"$tmp/esc.scenario"
expect "esc.scenario:3: unknown command '\x1B]0;owned\x07'" render --scenario "$tmp/esc.scenario" --out "$tmp/x.png" "${common[@]}"
grep -q "$(printf '\033')" "$tmp/err" && fail "an escape byte reached the terminal"

# Too large to write unasked.
expect "frames is above the 20000 a run writes unasked" run "$tmp/p.cfg" --scenario "$tmp/day.scenario" --fps 1 \
  --out "$tmp/day" "${common[@]}"
[ -e "$tmp/day" ] && fail "a refused run made its folder"

if [ $failed -eq 0 ]; then echo "outputs: all cases pass"; fi
exit $failed
