# shellcheck shell=bash
# What bench/backup_cost.sh and bench/backup_continued.sh share; sourced,
# never run. Builds the bench preset and sets `root` (the checkout, also the
# working directory), `build` (the bench build) and `work` (the folder of
# both in it, which keeps the generated pairs).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/common.sh"
cd "$root" || exit 1
command -v strace >/dev/null || apt-get install -y strace >/dev/null
build_preset bench >/dev/null
build=$(build_dir bench)
work=$build/backup-cost

# read_arguments [--runs N] ARG...: sets `runs` to N (3 without it) and
# `arguments` to the rest.
# shellcheck disable=SC2034 # both are the sourcing script's
read_arguments() {
    runs=3
    if [[ ${1:-} == --runs ]]; then
        runs=$2
        shift 2
    fi
    arguments=("$@")
}

# pair_of SIZE: the folder of the initial pair of SIZE (ORDERSxCOMBINATIONS),
# with bench_run's seed, generated the first time it is asked for.
pair_of() {
    local pair=$work/pairs/$1
    if [[ ! -f $pair/vemradb.dat ]]; then
        mkdir -p "$pair"
        "$build/bench_generate" tests/fixtures "$pair" "${1%x*}" "${1#*x}" 20240101 initial >&2
    fi
    echo "$pair"
}

# fresh_client DIR PAIR: DIR made anew with copies of PAIR's databases, the
# shipped tool and the stand-in beside it.
fresh_client() {
    rm -rf "$1"
    mkdir -p "$1"
    cp "$2/vemradb.dat" "$2/VarUruzuvozi.dat" "$build/dbupgrade" "$build/libvemradb.so" "$1/"
}

# pair_bytes DIR: the sizes of both databases in DIR, summed.
pair_bytes() {
    echo $(($(stat -c %s "$1/vemradb.dat") + $(stat -c %s "$1/VarUruzuvozi.dat")))
}

# backup_seconds STRACE: from the mkdir of the backup set's .partial folder
# to its rename, in a trace of strace -ttt; "-" without both.
backup_seconds() {
    awk '/mkdir\(".*\.partial"/ && !made { made = $2 }
         /rename\(".*\.partial"/ && made && !renamed { renamed = $2 }
         END { if (made && renamed) printf "%.4f", renamed - made; else print "-" }' "$1"
}

# less_the_pause START END: the seconds between two $EPOCHREALTIME readings
# less the main chain's two-second pause.
less_the_pause() {
    awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s - 2 }'
}

# load: the machine's 1-minute load average.
load() {
    cut -d' ' -f1 /proc/loadavg
}
