#!/usr/bin/env bash
# Measures what the backup before the first write costs a run: the tool
# beside the stand-in on fresh copies of generated pairs (bench_generate
# with the seed and the initial pair of bench_run), under strace stopped
# only at mkdir and rename, so that the time from the creation of the backup's
# .partial folder to its rename is read from the two calls; beside it the
# run's wall time less the main chain's two-second pause. The sizes take
# turns, RUNS times each (default 3); one tab-separated line per run:
#
#   bash bench/backup_cost.sh [--runs N] [ORDERSxCOMBINATIONS ...]
#
# Pairs are kept in build-bench/backup-cost/pairs/, runs in
# build-bench/backup-cost/runs/. The copies are written to disk (sync)
# before each run, so that the run does not pay for writing them out; they
# stay in the page cache, where the backup finds them as it would after the
# run's own reads of them.
set -euo pipefail
# shellcheck source=bench/backup_common.sh
source "$(dirname "$0")/backup_common.sh"
read_arguments "$@"
sizes=("${arguments[@]}")
((${#sizes[@]})) || sizes=(100000x50 100000x500 100000x5000 1000000x50 1000000x500)

for size in "${sizes[@]}"; do
    pair_of "$size" >/dev/null
done

printf 'size\trun\tpair bytes\tbackup s\trun s\texit\tload\n'
for ((turn = 1; turn <= runs; ++turn)); do
    for size in "${sizes[@]}"; do
        run=$work/runs/$size-$turn
        fresh_client "$run" "$(pair_of "$size")"
        bytes=$(pair_bytes "$run")
        sync
        status=0
        start=$EPOCHREALTIME
        (cd "$run" && strace -f -ttt --seccomp-bpf -e trace=mkdir,rename -o "$run.strace" ./dbupgrade \
            >"$run.out" 2>&1) || status=$?
        end=$EPOCHREALTIME
        printf '%s\t%d\t%d\t%s\t%s\t%d\t%s\n' "$size" "$turn" "$bytes" "$(backup_seconds "$run.strace")" \
            "$(less_the_pause "$start" "$end")" "$status" "$(load)"
    done
done
