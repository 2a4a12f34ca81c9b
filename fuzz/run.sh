#!/usr/bin/env bash
# run.sh MODE TARGET NAME MAX_LEN TIMEOUT FUZZ_DIR WORK_DIR [SECONDS]
#
# replay: runs every committed seed and regression input of one fuzz target
#   once, in file order: the same inputs every time, each within
#   PANEL_FUZZ_REPLAY_TIMEOUT seconds (120 by default: a loaded 2-core machine
#   under the sanitizers stays far below it; the inputs take well under a
#   second alone). This is what the test suite runs.
# explore: fuzzes for PANEL_FUZZ_SECONDS (else SECONDS, else 5) from the seeds
#   and regressions, with the target's own tight TIMEOUT per input, writing
#   what it finds under WORK_DIR, never into the committed corpora.
# Fails on any finding.
set -u
mode=$1 target=$2 name=$3 max_len=$4 timeout=$5 fuzz_dir=$6 work=$7/$3
mkdir -p "$work/artifacts"
# A target that has never failed has no regressions folder in git, which
# keeps no empty folders.
committed=("$fuzz_dir/corpus/$name")
[ -d "$fuzz_dir/regressions/$name" ] && committed+=("$fuzz_dir/regressions/$name")

case $mode in
  replay)
    replay_timeout=${PANEL_FUZZ_REPLAY_TIMEOUT:-120}
    mapfile -t inputs < <(find "${committed[@]}" -type f | LC_ALL=C sort)
    if [ ${#inputs[@]} -eq 0 ]; then
      echo "fuzz $name: no committed inputs under ${committed[*]}" >&2
      exit 1
    fi
    # Given files rather than folders, libFuzzer runs each once and stops.
    "$target" -timeout="$replay_timeout" -rss_limit_mb=2048 -max_len="$max_len" \
      -artifact_prefix="$work/artifacts/" "${inputs[@]}" >"$work/replay.log" 2>&1
    rc=$?
    done=$(grep -c '^Executed ' "$work/replay.log")
    echo "fuzz $name: replayed $done of ${#inputs[@]} committed inputs, exit $rc"
    if [ $rc -eq 0 ] && [ "$done" -ne ${#inputs[@]} ]; then rc=1; fi
    [ $rc -eq 0 ] || tail -n 60 "$work/replay.log"
    exit $rc
    ;;
  explore)
    seconds=${PANEL_FUZZ_SECONDS:-${8:-5}}
    dict=()
    [ -f "$fuzz_dir/$name.dict" ] && dict=(-dict="$fuzz_dir/$name.dict")
    # NAME.options: libFuzzer flags of its own, one a line (a target that
    # keeps its state from one input to the next cannot have its leaks
    # checked input by input).
    options=()
    [ -f "$fuzz_dir/$name.options" ] && mapfile -t options < "$fuzz_dir/$name.options"
    mkdir -p "$work/corpus"
    "$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len="$max_len" \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" "${dict[@]}" "${options[@]}" \
      "$work/corpus" "${committed[@]}" >"$work/log" 2>&1
    rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    time=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
    echo "fuzz $name: ${runs:-?} inputs in ${seconds} s (${time:-?} a second), exit $rc"
    if [ $rc -ne 0 ]; then
      tail -n 60 "$work/log"
      echo "fuzz $name: the failing input is in $work/artifacts/; add it to fuzz/regressions/$name/ once fixed"
    fi
    exit $rc
    ;;
  *)
    echo "run.sh: mode is replay or explore, not '$mode'" >&2
    exit 2
    ;;
esac
