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
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"
cd "$root"
command -v strace >/dev/null || apt-get install -y strace >/dev/null
build_preset bench >/dev/null
build=$(build_dir bench)
work=$build/backup-cost
runs=3
if [[ ${1:-} == --runs ]]; then
    runs=$2
    shift 2
fi
sizes=("$@")
((${#sizes[@]})) || sizes=(100000x50 100000x500 100000x5000 1000000x50 1000000x500)

for size in "${sizes[@]}"; do
    pair=$work/pairs/$size
    if [[ ! -f $pair/vemradb.dat ]]; then
        mkdir -p "$pair"
        "$build/bench_generate" tests/fixtures "$pair" "${size%x*}" "${size#*x}" 20240101 initial >&2
    fi
done

printf 'size\trun\tpair bytes\tbackup s\trun s\texit\tload\n'
for ((turn = 1; turn <= runs; ++turn)); do
    for size in "${sizes[@]}"; do
        pair=$work/pairs/$size
        run=$work/runs/$size-$turn
        rm -rf "$run"
        mkdir -p "$run"
        cp "$pair/vemradb.dat" "$pair/VarUruzuvozi.dat" "$build/dbupgrade" "$build/libvemradb.so" "$run/"
        bytes=$(($(stat -c %s "$run/vemradb.dat") + $(stat -c %s "$run/VarUruzuvozi.dat")))
        sync
        status=0
        start=$EPOCHREALTIME
        (cd "$run" && strace -f -ttt --seccomp-bpf -e trace=mkdir,rename -o "$run.strace" ./dbupgrade \
            >"$run.out" 2>&1) || status=$?
        end=$EPOCHREALTIME
        # mkdir("dbupgrade-backup/NAME.partial", ...) and its rename to NAME.
        backup=$(awk '/mkdir\(".*\.partial"/ && !made { made = $2 }
                      /rename\(".*\.partial"/ && made && !renamed { renamed = $2 }
                      END { if (made && renamed) printf "%.4f", renamed - made; else print "-" }' "$run.strace")
        wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s - 2 }')
        printf '%s\t%d\t%d\t%s\t%s\t%d\t%s\n' "$size" "$turn" "$bytes" "$backup" "$wall" "$status" \
            "$(cut -d' ' -f1 /proc/loadavg)"
    done
done
