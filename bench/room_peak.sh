#!/usr/bin/env bash
# Measures the peak disk use of whole upgrade runs: the bytes the volume
# gives the files of the run's directory beyond what they held before the
# run (the databases' growth, their journals at their largest, the backup
# in dbupgrade-backup/), sampled by the room-sampling library
# (bench/room_sampling_vemradb.cpp) before and after every statement and
# every 200 microseconds; and the room the run needs to go through, which is
# more than its peak where the run's own check before a step asks for the
# larger database file and 16 MiB free. Beside them it gives the tool's own
# estimate for the directory before the run (bench_room_estimate, the backup
# included), and its ratio to each.
#
#   bash bench/room_peak.sh [--table] CASE...
#
# A CASE is SIZE:PAIR:MAIN:ARBITRAGE, e.g. 1000000x500:initial:30:stored:
# SIZE is ORDERSxCOMBINATIONS, PAIR initial or grid (as bench_generate
# makes them), MAIN the main version stored before the run and ARBITRAGE the
# arbitrage version stored before it: "stored" leaves each as generated;
# "@N" brings it there with the client's own steps, by an upgrade run killed
# as soon as that chain has stored N (for ARBITRAGE, the main chain has run
# through then; its backup and log are removed); a plain number N is only
# stored by SQL over the generated rows (creating the arbitrage version
# table if missing), which the steps before N never shaped.
# Generated pairs are kept in build-bench/room/pairs/, each run and its
# report in build-bench/room/runs/; a tab-separated line per case goes to
# standard output. The estimate is the tool's for the files the run's backup
# holds, the pair as it was before the run: with --table first, the lines of
# runs made before are given again, the estimate taken anew.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"
cd "$root"
install_deps
build_preset bench >/dev/null
build=$(build_dir bench)
work=$build/room
mkdir -p "$work/pairs" "$work/runs"

mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

ratio() { awk -v e="$1" -v m="$2" 'BEGIN { printf "%.2f", e / m }'; }

printf 'case\tpair MiB\tpeak MiB\tpeak during\tneeded MiB\tneeded at\testimate MiB\tto peak\tto needed\texit\n'
measure=1
if [[ ${1:-} == --table ]]; then
    measure=0
    shift
fi
for wanted in "$@"; do
    IFS=: read -r size pair main arbitrage <<<"$wanted"
    name=$size-$pair-m$main-a$arbitrage
    run=$work/runs/$name
    if ((measure)); then
        orders=${size%x*}
        combinations=${size#*x}
        source=$work/pairs/$size-$pair
        if [[ ! -f $source/vemradb.dat ]]; then
            mkdir -p "$source"
            "$build/bench_generate" tests/fixtures "$source" "$orders" "$combinations" 20240101 "$pair" >&2
        fi
        rm -rf "$run"
        mkdir -p "$run"
        cp "$source/vemradb.dat" "$source/VarUruzuvozi.dat" "$run/"
        cp "$build/dbupgrade" "$build/bench/room-sampling/libvemradb.so" "$run/"
        for chain in "vemradb.dat $main" "VarUruzuvozi.dat $arbitrage"; do
            if [[ ${chain#* } == @* ]]; then
                (cd "$run" && BENCH_KILL_AFTER="${chain% *} ${chain#* @}" ./dbupgrade >/dev/null 2>&1) || true
                rm -rf "$run/dbupgrade-backup" "$run/dbupgrade.log" "$run/dbupgrade.lock"
            fi
        done
        if [[ $main != stored && $main != @* ]]; then
            sqlite3 "$run/vemradb.dat" "update verinfo set dbversion=$main;"
        fi
        if [[ $arbitrage != stored && $arbitrage != @* ]]; then
            sqlite3 "$run/VarUruzuvozi.dat" "create table if not exists verInfo(idx integer PRIMARY KEY,ver integer);
                insert or replace into verInfo values(0,$arbitrage);"
        fi
        sync
        status=0
        (cd "$run" && BENCH_ROOM_REPORT="$work/runs/$name.report" ./dbupgrade >"$work/runs/$name.out" 2>&1) ||
            status=$?
        echo "$status" >"$work/runs/$name.status"
    fi
    status=$(cat "$work/runs/$name.status" 2>/dev/null || echo -)
    before=$(echo "$run"/dbupgrade-backup/*/)
    pairBytes=$(($(stat -c %s "$before/vemradb.dat") + $(stat -c %s "$before/VarUruzuvozi.dat")))
    mainVersion=$(sqlite3 "$before/vemradb.dat" "select dbversion from verinfo;")
    arbitrageVersion=$(sqlite3 "$before/VarUruzuvozi.dat" "select ver from verInfo where idx=0;" 2>/dev/null || true)
    estimate=$(cd "$before" && "$build/bench_room_estimate" "$mainVersion" "${arbitrageVersion:-none}")
    report=$work/runs/$name.report
    start=$(awk '$1 == "start" { print $2 }' "$report")
    peak=$(awk '$1 == "peak" { print $2 }' "$report")
    during=$(awk '$1 == "peak" { $1 = ""; $2 = ""; sub(/^  /, ""); print }' "$report")
    needed=$(awk '$1 == "needed" { print $2 }' "$report")
    neededAt=$(awk '$1 == "needed" { $1 = ""; $2 = ""; sub(/^  /, ""); print }' "$report")
    peakRatio=-
    neededRatio=-
    if [[ $estimate != 0 ]]; then
        peakRatio=$(ratio "$estimate" $((peak - start)))
        neededRatio=$(ratio "$estimate" $((needed - start)))
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$wanted" "$(mib "$pairBytes")" "$(mib $((peak - start)))" \
        "$during" "$(mib $((needed - start)))" "$neededAt" "$(mib "$estimate")" "$peakRatio" "$neededRatio" "$status"
done
