#!/usr/bin/env bash
# Every file a run or a render writes is written anew beside its name and
# renamed over it: a symbolic or a hard link planted at any output name
# (after an earlier run listed it) is replaced, the file it leads to is
# never written; two runs into one folder, or onto one video, are refused
# rather than interleaved; a run's folder never gets stuck.
source "$(dirname "$0")/common.sh"
printf '[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=300,100\ngauge00=Kestrum!Asi, 0, 0, 100\n' >"$tmp/p.cfg"
printf "panelhost-scenario 1\nstart 38.5 -97.7 1000 90\nat 0 speed 150 rate 20\nat 2 end\n" >"$tmp/s.scenario"
# Six hours: a run of it is still running when the second run comes, however fast the machine.
printf "panelhost-scenario 1\nstart 38.5 -97.7 1000 90\nat 0 speed 150 rate 20\nat 6:00:00 end\n" >"$tmp/long.scenario"
run() { "$host" run "$tmp/p.cfg" --fps 2 --width 128 "${common[@]}" "$@"; }
# The same in the background, its process (not a subshell's) in $first.
start_run() { "$host" run "$tmp/p.cfg" --fps 2 --width 128 "${common[@]}" "$@" >/dev/null 2>"$tmp/err.first" & first=$!; }
outside() { echo "outside $1" >"$tmp/outside.$1"; }
untouched() { [ "$(cat "$tmp/outside.$1")" = "outside $1" ] || fail "$2: the file the $1 led to was written"; }

# Links at every name a run writes in its folder, and at the video's.
run --scenario "$tmp/s.scenario" --out "$tmp/run" --video "$tmp/run/v.mp4" >/dev/null 2>"$tmp/err" ||
  fail "first video run: $(cat "$tmp/err")"
run --scenario "$tmp/s.scenario" --out "$tmp/frames" >/dev/null 2>"$tmp/err" || fail "first run: $(cat "$tmp/err")"
for name in frames/flight.csv frames/mouse_areas.png frames/index.html frames/frame_00000.png frames/frame_00004.png \
  frames/.panelhost-run run/v.mp4 run/flight.csv; do
  for kind in symlink hardlink; do
    outside $kind
    rm -f "$tmp/$name"
    if [ $kind = symlink ]; then ln -s "$tmp/outside.$kind" "$tmp/$name"; else ln "$tmp/outside.$kind" "$tmp/$name"; fi
    case $name in
    run/*) run --scenario "$tmp/s.scenario" --out "$tmp/run" --video "$tmp/run/v.mp4" >/dev/null 2>"$tmp/err" ;;
    *) run --scenario "$tmp/s.scenario" --out "$tmp/frames" >/dev/null 2>"$tmp/err" ;;
    esac
    rc=$?
    untouched $kind "$name"
    if [ $rc -eq 0 ]; then
      [ -f "$tmp/$name" ] && [ ! -L "$tmp/$name" ] && [ "$(stat -c %h "$tmp/$name")" -eq 1 ] ||
        fail "$kind at $name: the name was not written anew"
    else
      # The list of the run's files is its own: a link there is refused.
      [ "$name" = frames/.panelhost-run ] || fail "$kind at $name: rc $rc: $(cat "$tmp/err")"
      rm -f "$tmp/$name"
      printf 'panelhost-run 1\n' >"$tmp/$name"
    fi
  done
done
# A lock file planted as a link is not followed either.
outside lock
ln -s "$tmp/outside.lock" "$tmp/run/.v.mp4.lock"
run --scenario "$tmp/s.scenario" --out "$tmp/run" --video "$tmp/run/v.mp4" >/dev/null 2>"$tmp/err"
untouched lock ".v.mp4.lock"
rm -f "$tmp/run/.v.mp4.lock"
# render's picture, likewise.
outside render
ln -s "$tmp/outside.render" "$tmp/r.png"
"$host" render "$tmp/p.cfg" --scenario "$tmp/s.scenario" "${common[@]}" --out "$tmp/r.png" 2>"$tmp/err" ||
  fail "render over a link: $(cat "$tmp/err")"
untouched render "render --out"
[ -L "$tmp/r.png" ] && fail "render --out: the link was not replaced"

# The rows of flight.csv: one a step from 0 to the end, as many as a run alone writes.
rows=$(($(wc -l <"$tmp/frames/flight.csv") - 1))
[ "$rows" -eq 37 ] || fail "flight.csv of a 2 s flight has $rows rows, not 37"

# Two runs at once into one folder, or onto one video: the second is refused
# while the first holds them (stopped in its stride, so that it surely
# does), and the first goes on undisturbed to its end (here: until stopped).
wait_for() {  # wait_for FILE PID: until FILE exists, while PID lives
  while [ ! -e "$1" ] && kill -0 "$2" 2>/dev/null; do sleep 0.05; done
}
second() {  # second WHAT BUSY-WORDS ARGS...: a second run is refused while the first holds still
  local what=$1 words=$2
  shift 2
  kill -STOP $first
  run --scenario "$tmp/s.scenario" "$@" >/dev/null 2>"$tmp/err"
  local rc=$?
  kill -CONT $first
  [ $rc -eq 2 ] && grep -q "$words" "$tmp/err" || fail "a second run $what: rc $rc: $(cat "$tmp/err")"
  kill -INT $first
  wait $first
  [ $? -eq 130 ] || fail "the first of two runs $what: $(cat "$tmp/err.first")"
}
start_run --scenario "$tmp/long.scenario" --allow-large --out "$tmp/both"
wait_for "$tmp/both/frame_00001.png" $first
second "into one folder" "another panelhost run is writing into this folder" --out "$tmp/both"
# The first run's numbers are its own: a row a step, in order, nothing else.
awk -F, 'NR > 2 && ($1 - last < 0.0555 || $1 - last > 0.0556) { bad = NR } { last = $1 } END { exit bad }' \
  "$tmp/both/flight.csv" || fail "flight.csv of the first of two runs is not one flight's rows"
tr -d '\0' <"$tmp/both/flight.csv" | cmp -s - "$tmp/both/flight.csv" || fail "flight.csv of the first of two runs holds NUL bytes"

start_run --scenario "$tmp/long.scenario" --allow-large --out "$tmp/v1" --video "$tmp/same.webm"
wait_for "$tmp/v1/mouse_areas.png" $first
second "onto one video" "another panelhost run is writing this video" --out "$tmp/v2" --video "$tmp/same.webm"
[ -e "$tmp/v2/index.html" ] && fail "the refused video run wrote its page"
ls -A "$tmp" | grep -q '^\.same\.webm' && fail "the video runs left $(ls -A "$tmp" | grep '^\.same')"

# A --video whose folder is missing or cannot be written stops the run
# before the run's folder holds anything.
echo "a file" >"$tmp/afile"
for video in "$tmp/nowhere/v.mp4" "$tmp/afile/v.mp4" "$tmp/stuck/index.html"; do
  run --scenario "$tmp/s.scenario" --out "$tmp/stuck" --video "$video" >/dev/null 2>"$tmp/err"
  rc=$?
  [ $rc -eq 2 ] && [ "$(grep -c '^panelhost: ' "$tmp/err")" -eq 1 ] || fail "--video $video: rc $rc: $(cat "$tmp/err")"
  [ -z "$(ls -A "$tmp/stuck" 2>/dev/null | grep -v '^\.panelhost-run$')" ] || fail "--video $video: the folder holds $(ls -A "$tmp/stuck")"
done
run --scenario "$tmp/s.scenario" --out "$tmp/stuck" >/dev/null 2>"$tmp/err" || fail "a run after refused ones: $(cat "$tmp/err")"

if [ $failed -eq 0 ]; then echo "safe outputs: all cases pass"; fi
exit $failed
