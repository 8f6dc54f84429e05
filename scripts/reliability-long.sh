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
source "$(dirname "$0")/common.sh"
cd "$root" || exit 1
points=${1:-50}
fuzz_seconds=${2:-300}
install_deps || exit 1

# The logs stay on disk; the scratch databases go to memory.
logs=$(scratch_directory reliability) || exit 1
prefer_memory_tmpdir
build_preset test-plain >/dev/null || exit 1
tests=$(build_dir test-plain)/reliability_tests

echo "== interrupted runs, $points points per sample pair"
DBUPGRADE_INTERRUPTION_POINTS=$points run_sharded "$logs" kill "$tests" --gtest_filter='KillPoints/*'
count_gtest "$logs/kill.log"
grep '^interrupted ' "$logs/kill.log" | sort -t= -k2 -n >"$logs/kills.txt"
echo "$(wc -l <"$logs/kills.txt") runs killed and run again, $(grep -c 'as never interrupted$' "$logs/kills.txt") of them left as never interrupted"
grep -v 'as never interrupted$' "$logs/kills.txt" | sed 's/^/  /'
grep -A8 '^\[  FAILED  \]\|Failure' "$logs/kill.log" | head -40

echo "== locked databases, damaged files, hostile rows, arguments"
run_sharded "$logs" others "$tests" --gtest_filter='-KillPoints/*'
count_gtest "$logs/others.log"
grep -E 'locked|waits|ms of|statements,|bytes of reports' "$logs/others.log" | sed 's/^/  /'
grep -B2 -A8 'Failure' "$logs/others.log" | head -40

echo "== fuzzers, $fuzz_seconds s each"
bash scripts/fuzz.sh "$fuzz_seconds" | tee "$logs/fuzz.log"
count_checks "$logs/fuzz.log"

echo "logs in $logs"
finish
