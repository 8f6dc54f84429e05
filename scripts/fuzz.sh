#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each one for a while (25 seconds, or
# the number of seconds given): arbitrary stored rows and statement failures
# into the eight procedures, arbitrary arguments and version rows into the
# start-version reading, and planted or torn text into the readers of the
# records the tool keeps on the disk. Corpora grow in build-fuzz/corpus/ from run to
# run; an input that breaks an invariant or crashes is kept in
# build-fuzz/findings/ and counts as a failure. Ends with "N passed, N failed"
# and a nonzero status on any failure.
set -uo pipefail
source "$(dirname "$0")/common.sh"
cd "$root" || exit 1
seconds=${1:-25}
install_deps clang libclang-rt-14-dev || { fail "installing clang"; finish; }

# The build's output only when it fails.
if ! build_log=$(build_preset fuzz 2>&1); then
  echo "$build_log"
  fail "build of the fuzzers"
  finish
fi
build=$(build_dir fuzz)
for target in procedures_fuzzer start_version_fuzzer stored_records_fuzzer; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus" "$build/findings"
  log=$build/$target.log
  "$build/$target" -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" "$corpus" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    pass "$target: ${runs:-0} executions in $seconds s, corpus of $(ls "$corpus" | wc -l) inputs"
  else
    fail "$target after ${runs:-0} executions (log: $log):"
    grep -A3 -m1 -E 'composed statement|ERROR|runtime error|argument' "$log"
  fi
done
finish
