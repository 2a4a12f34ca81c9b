#!/usr/bin/env bash
# SIGINT and SIGTERM end a run, a render and the server cleanly, at any
# point: no temporary file left, the run's folder an honest partial run
# its page names as such, the flight model's program and its run tree
# gone; SIGKILL leaves nothing the next run cannot clear, and the flight
# model's program dies with panelhost; past `ulimit -f` the write error is
# named; a temporary folder that is missing or full is named as such.
# Each signal is sent while panelhost is held stopped (SIGSTOP) at a known
# point, so that it lands there and nowhere else.
source "$(dirname "$0")/common.sh"
scenarios=$4
printf '[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=300,100\ngauge00=Kestrum!Asi, 0, 0, 100\n' >"$tmp/p.cfg"
printf "panelhost-scenario 1\nstart 38.5 -97.7 1000 90\nat 0 speed 150 rate 20\nat 2 end\n" >"$tmp/s.scenario"
# Six hours, the airspeed changing for the first quarter of an hour (so
# that every frame then differs from the one before and is written): a
# run of it is still running when a signal comes, however fast the machine.
printf "panelhost-scenario 1\nstart 38.5 -97.7 1000 90\nat 0 speed 200 rate 0.2\nat 6:00:00 end\n" >"$tmp/long.scenario"
mkdir "$tmp/tmpdir"
export TMPDIR=$tmp/tmpdir

wait_for() {  # wait_for PID TEST...: until the test holds, while PID lives
  local pid=$1
  shift
  while ! "$@" && kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  kill -0 "$pid" 2>/dev/null || fail "panelhost ended before: $*"
}
stop_at() {  # stop_at PID SIGNAL TEST...: hold PID at the point, send SIGNAL, let it go
  local pid=$1 sig=$2
  shift 2
  wait_for "$pid" "$@"
  kill -STOP "$pid"
  kill -"$sig" "$pid"
  kill -CONT "$pid"
}
no_temporaries() {  # no_temporaries DIR WHAT
  local left
  left=$(ls -A "$1" | grep -E '\.tmp$|\.lock$|partial' || true)
  [ -z "$left" ] || fail "$2 left $left"
}
model_gone() {  # model_gone PID WHAT: the flight model's program is gone, its run tree too
  local i=0
  while kill -0 "$1" 2>/dev/null && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
  kill -0 "$1" 2>/dev/null && fail "$2: the flight model's program $1 still runs" && kill -KILL "$1"
}
child_of() { pgrep -P "$1" | head -1; }
has_child() { [ -n "$(child_of "$1")" ]; }

# A run stopped in its frames, before them, and while writing a video.
expect_status() {  # expect_status RC SIGNAL WHAT
  local want=$((128 + $(kill -l "$2")))
  [ "$1" -eq $want ] || fail "$3: status $1, not $want"
}
run() { "$host" run "$tmp/p.cfg" --fps 2 --width 128 "${common[@]}" "$@"; }
# The same in the background, its process (not a subshell's) in $pid.
start_run() { "$host" run "$tmp/p.cfg" --fps 2 --width 128 --allow-large "${common[@]}" "$@" >/dev/null 2>"$tmp/err" & pid=$!; }
run --scenario "$tmp/s.scenario" --out "$tmp/r" >/dev/null 2>&1 || fail "the first run failed"
for sig in INT TERM; do
  for point in mouse_areas.png frame_00003.png frame_00300.png; do
    rm -f "$tmp/r/$point"
    start_run --scenario "$tmp/long.scenario" --out "$tmp/r"
    stop_at $pid $sig test -e "$tmp/r/$point"
    wait $pid
    expect_status $? $sig "run stopped by SIG$sig at $point"
    grep -q "stopped by SIG$sig" "$tmp/err" || fail "SIG$sig at $point: stderr $(cat "$tmp/err")"
    no_temporaries "$tmp/r" "SIG$sig at $point"
    # Stopped before its first frame, the earlier run stands; after it,
    # the page says the run is partial.
    [ $point = mouse_areas.png ] || grep -q 'class="partial">This run was stopped by SIG'$sig "$tmp/r/index.html" ||
      fail "SIG$sig at $point: the page does not say the run is partial"
    # The list names exactly what is there.
    diff <(tail -n +2 "$tmp/r/.panelhost-run") <(ls "$tmp/r") >/dev/null ||
      fail "SIG$sig at $point: the list is not what is there: $(diff <(tail -n +2 "$tmp/r/.panelhost-run") <(ls "$tmp/r"))"
    grep -o '"file":"frame_[0-9]*.png"' "$tmp/r/index.html" | sort -u | tr -d '"' | sed 's/file://' | while read -r f; do
      [ -f "$tmp/r/$f" ] || fail "SIG$sig at $point: the page shows $f, which is not there"
    done
  done
done
start_run --scenario "$tmp/long.scenario" --out "$tmp/rv" --video "$tmp/rv/v.mp4"
stop_at $pid INT test -e "$tmp/rv/mouse_areas.png"
wait $pid
expect_status $? INT "a video run"
no_temporaries "$tmp/rv" "a video run stopped by SIGINT"
[ -e "$tmp/rv/v.mp4" ] && fail "a video run stopped by SIGINT left a video"

# SIGKILL anywhere: the next run into the folder clears what is left.
for point in mouse_areas.png frame_00002.png; do
  start_run --scenario "$tmp/long.scenario" --out "$tmp/k"
  stop_at $pid KILL test -e "$tmp/k/$point"
  wait $pid
done
dead=$(sh -c 'echo $$')  # a process that has ended
for name in frame_00003.png flight.csv index.html; do : >"$tmp/k/.$name.$dead.7.tmp"; done
: >"$tmp/k/.notes.txt.$dead.7.tmp"
run --scenario "$tmp/s.scenario" --out "$tmp/k" >/dev/null 2>"$tmp/err" || fail "a run after SIGKILL: $(cat "$tmp/err")"
[ "$(ls -A "$tmp/k" | grep '\.tmp$')" = ".notes.txt.$dead.7.tmp" ] ||
  fail "after SIGKILL the next run left $(ls -A "$tmp/k" | grep '\.tmp$')"

# render stopped while it flies the long flight.
"$host" render "$tmp/p.cfg" --scenario "$tmp/long.scenario" --at 21599 "${common[@]}" --out "$tmp/x.png" 2>"$tmp/err" &
pid=$!
sleep 0.5
kill -TERM $pid
wait $pid
expect_status $? TERM "render of a long flight"
[ -e "$tmp/x.png" ] && fail "render stopped by SIGTERM wrote its picture"

# Past ulimit -f: the write's own words, not a signal.
for args in "render $tmp/p.cfg --width 1280 --out $tmp/big.png" "run $tmp/p.cfg --out $tmp/u" \
  "run $tmp/p.cfg --out $tmp/uv --video $tmp/uv.webm"; do
  (ulimit -f 8 && exec "$host" $args --scenario "$tmp/s.scenario" "${common[@]}") >/dev/null 2>"$tmp/err"
  rc=$?
  [ $rc -eq 2 ] && grep -q "larger than this process may write\|File too large" "$tmp/err" ||
    fail "$args past ulimit -f: rc $rc: $(cat "$tmp/err")"
done
no_temporaries "$tmp" "render past ulimit -f"
no_temporaries "$tmp/u" "run past ulimit -f"

# The flight model: stopped by SIGINT, or killed, its program goes with
# panelhost; its run tree too, or the next flight clears it.
if [ -x /usr/games/JSBSim ] && [ -d /usr/share/games/flightgear/Aircraft/c172p ]; then
  kmry=$scenarios/kmry-ils10r.scenario
  for sig in INT KILL; do
    "$host" render --scenario "$kmry" --at 60 "${common[@]}" --out "$tmp/m.png" >/dev/null 2>"$tmp/err" &
    pid=$!
    wait_for $pid has_child $pid
    model=$(child_of $pid)
    kill -$sig $pid
    wait $pid
    expect_status $? $sig "render of a flight model's flight"
    model_gone "$model" "SIG$sig"
  done
  # The tree SIGKILL left is cleared by the next flight once it is old.
  left=$(ls "$TMPDIR")
  [ -n "$left" ] || fail "SIGKILL left no run tree to clear (expected one)"
  touch -d '5 minutes ago' "$TMPDIR"/*
  "$host" serve --scenario "$kmry" --port 0 "${common[@]}" >"$tmp/serve.out" 2>"$tmp/err" &
  pid=$!
  wait_for $pid grep -q "open http" "$tmp/serve.out"
  # (the served flight's own tree stands while its model flies ahead)
  for tree in $left; do
    [ ! -e "$TMPDIR/$tree" ] || fail "the next flight left the old run tree $tree"
  done
  kill -INT $pid
  wait $pid
  [ $? -eq 0 ] || fail "serve stopped by SIGINT: status $?"
fi
[ -z "$(ls "$TMPDIR")" ] || fail "the temporary folder holds $(ls "$TMPDIR")"

# A missing temporary folder, and a full one, named as such.
printf 'panelhost-scenario 1\naircraft c172p\nstart 36.58306 -121.83275 165 279.6\nat 0 master on\nat 5 end\n' >"$tmp/c.scenario"
TMPDIR=$tmp/none "$host" render --scenario "$tmp/c.scenario" "${common[@]}" --out "$tmp/c.png" >/dev/null 2>"$tmp/err"
grep -q "the temporary folder $tmp/none (TMPDIR) does not exist" "$tmp/err" || fail "a missing TMPDIR: $(cat "$tmp/err")"
if unshare -rm true 2>/dev/null && [ -d /usr/share/games/flightgear/Aircraft/c172p ]; then
  mkdir "$tmp/full"
  unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs "$1" && dd if=/dev/zero of="$1/fill" bs=4k >/dev/null 2>&1;
    TMPDIR=$1 "$2" render --scenario "$3" --modules "$4" --resources "$5" --out "$6"' \
    sh "$tmp/full" "$host" "$tmp/c.scenario" "$gauges" "$resources" "$tmp/c.png" >/dev/null 2>"$tmp/err"
  grep -q "the temporary folder $tmp/full is full" "$tmp/err" || fail "a full TMPDIR: $(cat "$tmp/err")"
fi

if [ $failed -eq 0 ]; then echo "interrupts: all cases pass"; fi
exit $failed
