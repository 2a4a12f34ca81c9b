#!/usr/bin/env bash
# run.sh TARGET NAME MAX_LEN TIMEOUT FUZZ_DIR WORK_DIR [SECONDS]
# Runs one fuzz target for PANEL_FUZZ_SECONDS (else SECONDS, else 5) from its seeds and its
# regressions (every input that ever failed), writing what it finds under
# WORK_DIR, never into the committed corpora. Fails on any finding.
set -u
target=$1 name=$2 max_len=$3 timeout=$4 fuzz_dir=$5 work=$6/$2
seconds=${PANEL_FUZZ_SECONDS:-${7:-5}}
dict=()
[ -f "$fuzz_dir/$name.dict" ] && dict=(-dict="$fuzz_dir/$name.dict")
mkdir -p "$work/corpus" "$work/artifacts"
# A target that has never failed has no regressions folder in git, which
# keeps no empty folders; libFuzzer stops at a corpus folder that is missing.
corpora=("$work/corpus" "$fuzz_dir/corpus/$name")
[ -d "$fuzz_dir/regressions/$name" ] && corpora+=("$fuzz_dir/regressions/$name")
"$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len="$max_len" \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "${dict[@]}" \
  "${corpora[@]}" >"$work/log" 2>&1
rc=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
time=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
echo "fuzz $name: ${runs:-?} inputs in ${seconds} s (${time:-?} a second), exit $rc"
if [ $rc -ne 0 ]; then
  tail -n 60 "$work/log"
  echo "fuzz $name: the failing input is in $work/artifacts/; add it to fuzz/regressions/$name/ once fixed"
fi
exit $rc
