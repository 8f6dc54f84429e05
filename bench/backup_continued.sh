#!/usr/bin/env bash
# Measures what the backup's checksums cost a run that ends unfinished and
# the run that continues the upgrade, with the real tool beside the stand-in
# on a generated pair (bench/backup_cost.sh keeps the pairs). To make the
# first run end unfinished after all its work, a table `instrumentKey(x)` is
# planted in the main database first: step 63's create of that table is
# refused and passed over, and the layout check at the end finds its columns
# missing, so the run ends 12 having sent every statement a plain run sends
# (and that one more refusal), and records the files as it leaves them. The
# second run finds that record and the set, checks both, and ends 12 again;
# with both versions final it sends nothing, so it neither takes a backup
# nor touches the record (the checks at its start are those of any run that
# continues an upgrade). Both run under strace, stopped at openat,
# mkdir and rename only; one tab-separated line per turn:
#
#   bash bench/backup_continued.sh [--runs N] [ORDERSxCOMBINATIONS]   # 3, 1000000x500
#
# backup: the set's .partial folder made to its rename (first run);
# ended:  the first run's open of vemradb.dat to be checksummed, after its
#         last statement, to the rename of its unfinished-upgrade record;
# next:   the second run's open of that record to its loading of the
#         library, which follows the backup's checks;
# run 1, run 2: wall times less the main chain's two-second pause.
set -euo pipefail
# shellcheck source=bench/backup_common.sh
source "$(dirname "$0")/backup_common.sh"
read_arguments "$@"
size=${arguments[0]:-1000000x500}
pair=$(pair_of "$size")

printf 'size\tturn\tbackup s\tended s\tnext s\trun 1 s\trun 2 s\tfiles after run 1\texits\tload\n'
for ((turn = 1; turn <= runs; ++turn)); do
    run=$work/continued/$size-$turn
    fresh_client "$run" "$pair"
    sqlite3 "$run/vemradb.dat" "create table instrumentKey(x integer);"
    sync
    exits=
    walls=()
    for which in 1 2; do
        status=0
        start=$EPOCHREALTIME
        (cd "$run" && strace -f -ttt --seccomp-bpf -e trace=openat,mkdir,rename -o "$run.run$which.strace" \
            ./dbupgrade >"$run.run$which.out" 2>&1) || status=$?
        end=$EPOCHREALTIME
        walls+=("$(less_the_pause "$start" "$end")")
        exits+=${exits:+,}$status
        if ((which == 1)); then
            bytes=$(pair_bytes "$run")
            [[ -f $run/dbupgrade-backup/unfinished-upgrade.txt ]] || { echo "run 1 left no record" >&2; exit 1; }
        fi
    done
    if grep -q 'mkdir(".*\.partial"' "$run.run2.strace" || [[ ! -f $run/dbupgrade-backup/unfinished-upgrade.txt ]]; then
        echo "run 2 did not keep the earlier backup" >&2
        exit 1
    fi
    ended=$(awk '/openat\(AT_FDCWD, "vemradb.dat", O_RDONLY.*O_NOFOLLOW/ { opened = $2 }
                 /rename\("dbupgrade-backup\/unfinished-upgrade.txt.partial"/ { printf "%.4f", $2 - opened; exit }' \
        "$run.run1.strace")
    next=$(awk '/openat\(AT_FDCWD, "dbupgrade-backup\/unfinished-upgrade.txt"/ && !read { read = $2 }
                /openat\(.*libvemradb.so"/ && read { printf "%.4f", $2 - read; exit }' "$run.run2.strace")
    printf '%s\t%d\t%s\t%s\t%s\t%s\t%s\t%d\t%s\t%s\n' "$size" "$turn" "$(backup_seconds "$run.run1.strace")" \
        "$ended" "$next" "${walls[0]}" "${walls[1]}" "$bytes" "$exits" "$(load)"
done
