#!/usr/bin/env bash
# A hostile and careless user's inputs, by class: files that are not files
# (folders, pipes, devices), files cut short or too large, bytes that are
# not text, numbers at the edges of a double, names that are inputs, a
# long knob-turning scenario. For each: panelhost ends with 0, 1 or 2
# (never a signal or a sanitizer's report) within a bounded time, prints
# one-line problems without control characters, and touches no file but
# the output it was named.
source "$(dirname "$0")/common.sh"
mod=$gauges/Kestrum.so

mkdir "$tmp/in" "$tmp/folder"
mkfifo "$tmp/fifo"
head -c 5000 "$mod" >"$tmp/in/cut.so"
printf '\xEF\xBB\xBFpanelhost-scenario 1\n' >"$tmp/in/bom.scenario"
printf 'panelhost-scenario 1\nstart 0 0 0 0\nat 1 \033[2J\0\nat 2 end\n' >"$tmp/in/nul.scenario"
printf '[Window Titles]\nWindow00=\033]0;x\007\n[Window00]\nsize_mm=100,100\nfile=%s\ngauge00=Kestrum!Vsi, 0, 0\n' \
  "$tmp/folder" >"$tmp/in/folder_bg.cfg"
printf '[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=100,100\nfile=/dev/zero\ngauge00=Kestrum!Asi, 0, 0\n' \
  >"$tmp/in/zero_bg.cfg"
{ printf 'panelhost-scenario 1\nstart 38.5 -97.7 1000 090\n'
  for i in $(seq 1 95); do echo "at $((i % 60)) event 65883 10000 over 3600"; done
  echo "at 60 end"; } >"$tmp/in/knobs.scenario"
head -c 5000000 /dev/zero | tr '\0' 'x' >"$tmp/in/big.cfg"
cp -r "$tmp/in" "$tmp/in.before"

# case TIMEOUT ARGS...: exit 0-2 in time, problems clean.
case_() {
  local limit=$1
  shift
  timeout "$limit" "$host" "$@" >"$tmp/out" 2>"$tmp/err"
  local rc=$?
  [ $rc -le 2 ] || fail "$* -> exit $rc: $(head -c 600 "$tmp/err")"
  grep -q 'Sanitizer\|runtime error' "$tmp/err" && fail "$*: $(head -c 600 "$tmp/err")"
  LC_ALL=C grep -q "$(printf '[\001-\010\013-\037\177]')" "$tmp/err" "$tmp/out" && fail "$*: a control character printed"
}
for file in "$tmp/folder" "$tmp/fifo" /dev/zero "$tmp/in/cut.so" "$tmp/in/big.cfg" /nonexistent; do
  case_ 10 probe --module "$file" --gauge Vsi --resources "$resources"
  case_ 10 check "$file" "${common[@]}"
  case_ 10 render --scenario "$file" --out "$tmp/x.png" "${common[@]}"
done
for cfg in folder_bg zero_bg; do case_ 20 check "$tmp/in/$cfg.cfg" "${common[@]}"; done
for s in bom nul; do case_ 10 render --scenario "$tmp/in/$s.scenario" --out "$tmp/x.png" "${common[@]}"; done
case_ 60 render --scenario "$tmp/in/knobs.scenario" --at 60 --width 128 --out "$tmp/knobs.png" "${common[@]}"
[ -s "$tmp/knobs.png" ] || fail "the knob-turning scenario drew nothing: $(cat "$tmp/err")"
for v in 1e308 -1e308 1.7976931348623157e308 4.9e-324 nan inf -inf; do
  for g in Vsi Asi Rpm Man Altimetro Altimetro2 Turn hsi; do
    case_ 10 render --module "$mod" --gauge $g --resources "$resources" --set 65=$v --set 61=$v --set 390=$v \
      --set 74=$v --set 69=$v --set 70=$v --set 84=$v --set 40=$v --set 849=$v --set 854=$v --frame --frame \
      --out "$tmp/v.png"
  done
done
for arg in --set=1 "--set 99999999999=1" "--click 1e9,1" "--set-int 65=2147483648" "--service 1e99"; do
  case_ 10 probe --module "$mod" --gauge Vsi --resources "$resources" $arg
done
diff -r "$tmp/in" "$tmp/in.before" >"$tmp/diff" 2>&1 || fail "an input was changed: $(cat "$tmp/diff")"
if [ $failed -eq 0 ]; then echo "campaign: all cases pass"; fi
exit $failed
