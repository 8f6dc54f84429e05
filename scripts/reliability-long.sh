#!/usr/bin/env bash
# The long reliability runs, beyond what CI does:
# - runs of the tool killed after k statements and run again, for k at many
#   points over both chains (50 per sample pair unless given as the first
#   argument), spread over every core;
# - the other reliability tests: locked databases, damaged files, hostile
#   stored rows, arguments;
# - each fuzzer for five minutes (or the seconds given as the second
#   argument), through scripts/fuzz.sh.
# Prints any interrupted run that did not end as an uninterrupted one and ends
# with "N passed, N failed" and a nonzero status on any failure. About a
# quarter of an hour on 15 cores.
set -uo pipefail
cd "$(dirname "$0")/.."
points=${1:-50}
fuzz_seconds=${2:-300}
bash scripts/install-deps.sh || exit 1

# Scratch databases in memory where the machine has it, as in scripts/test.sh.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build "$build" -j "$(nproc)" >/dev/null || exit 1
tests=$build/reliability_tests
logs=$(mktemp -d /tmp/dbupgrade-reliability.XXXXXX)

passed=0
failed=0
count() {
  local log=$1
  passed=$((passed + $(grep -c '^\[       OK \]' "$log")))
  failed=$((failed + $(grep -c '^\[  FAILED  \] .* ms)$' "$log")))
}

echo "== interrupted runs, $points points per sample pair"
shards=$(nproc)
for ((shard = 0; shard < shards; shard++)); do
  DBUPGRADE_INTERRUPTION_POINTS=$points GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
    "$tests" --gtest_filter='KillPoints/*' >"$logs/kill-$shard.log" 2>&1 &
done
wait
cat "$logs"/kill-*.log >"$logs/kill.log"
count "$logs/kill.log"
grep '^interrupted ' "$logs/kill.log" | sort -t= -k2 -n >"$logs/kills.txt"
echo "$(wc -l <"$logs/kills.txt") runs killed and run again, $(grep -c 'as never interrupted$' "$logs/kills.txt") of them left as never interrupted"
grep -v 'as never interrupted$' "$logs/kills.txt" | sed 's/^/  /'
grep -A8 '^\[  FAILED  \]\|Failure' "$logs/kill.log" | head -40

echo "== locked databases, damaged files, hostile rows, arguments"
for ((shard = 0; shard < shards; shard++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
    "$tests" --gtest_filter='-KillPoints/*' >"$logs/others-$shard.log" 2>&1 &
done
wait
cat "$logs"/others-*.log >"$logs/others.log"
count "$logs/others.log"
grep -E 'locked|waits|ms of|statements,|bytes of reports' "$logs/others.log" | sed 's/^/  /'
grep -B2 -A8 'Failure' "$logs/others.log" | head -40

echo "== fuzzers, $fuzz_seconds s each"
bash scripts/fuzz.sh "$fuzz_seconds" | tee "$logs/fuzz.log"
passed=$((passed + $(grep -c '^PASS' "$logs/fuzz.log")))
failed=$((failed + $(grep -c '^FAIL' "$logs/fuzz.log")))

echo "logs in $logs"
echo "$passed passed, $failed failed"
exit $((failed > 0))
