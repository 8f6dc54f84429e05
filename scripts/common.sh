# shellcheck shell=bash
# What the scripts share; sourced, never run. Sets `root` to the checkout
# and `jobs` to the number of cores, and changes no shell option.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

install_deps() {
    bash "$root/scripts/install-deps.sh" "$@"
}

# The packages of both Windows builds; npm fetches the SQLite of the
# stand-in library.
windows_packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix)
command -v npm >/dev/null || windows_packages+=(npm)

# The builds are named in CMakePresets.json; each preset builds in
# build-PRESET.
build_dir() {
    echo "$root/build-$1"
}

# build_preset PRESET [BUILD OPTION...]: configures (quietly) and builds.
build_preset() {
    local preset=$1
    shift
    (cd "$root" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs" "$@")
}

# The tests' scratch databases go to memory where the machine has it: the
# engine's syncs to disk, not the tool, would otherwise take most of the time.
prefer_memory_tmpdir() {
    if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
}

# scratch_directory NAME: a fresh directory (mode 700) in the temporary
# directory.
scratch_directory() {
    mktemp -d "${TMPDIR:-/tmp}/dbupgrade-$1.XXXXXX"
}

# user_scratch_directory NAME USER GROUP: a fresh directory that USER owns
# (mode 700), when run as root, in the first temporary directory USER may
# search (the temporary directory, /dev/shm, /tmp, /var/tmp): TMPDIR may lie
# below a directory closed to it. Otherwise as scratch_directory.
user_scratch_directory() {
    local name=$1 user=$2 group=$3 parent dir
    if [ "$(id -u)" != 0 ]; then
        scratch_directory "$name"
        return
    fi
    for parent in "${TMPDIR:-/tmp}" /dev/shm /tmp /var/tmp; do
        [ -d "$parent" ] || continue
        setpriv --reuid="$user" --regid="$group" --clear-groups test -x "$parent" || continue
        dir=$(mktemp -d "$parent/dbupgrade-$name.XXXXXX") && chown "$user:$group" "$dir" && echo "$dir"
        return
    done
    echo "no temporary directory that $user may enter" >&2
    return 1
}

# Counting checks: `pass` and `fail` print a line each, `finish` the count
# as "N passed, N failed" and exits, nonzero on any failure.
passed=0
failed=0
pass() {
    passed=$((passed + 1))
    echo "PASS $1"
}
fail() {
    failed=$((failed + 1))
    echo "FAIL $1"
}
finish() {
    echo "$passed passed, $failed failed"
    exit $((failed > 0))
}

# count_gtest LOG: adds the passed and failed tests of GoogleTest's output.
count_gtest() {
    passed=$((passed + $(grep -c '^\[       OK \]' "$1")))
    failed=$((failed + $(grep -c '^\[  FAILED  \] .* ms)$' "$1")))
}

# count_checks LOG: adds the PASS and FAIL lines of another script's output.
count_checks() {
    passed=$((passed + $(grep -c '^PASS' "$1")))
    failed=$((failed + $(grep -c '^FAIL' "$1")))
}

# run_sharded DIR NAME PROGRAM [ARGUMENT...]: the GoogleTest PROGRAM in one
# shard per core side by side, each shard's output in DIR/NAME-K.log, all
# of them one after another in DIR/NAME.log.
run_sharded() {
    local dir=$1 name=$2 shard pids=()
    shift 2
    for ((shard = 0; shard < jobs; shard++)); do
        GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard "$@" >"$dir/$name-$shard.log" 2>&1 &
        pids+=($!)
    done
    wait "${pids[@]}"
    for ((shard = 0; shard < jobs; shard++)); do cat "$dir/$name-$shard.log"; done >"$dir/$name.log"
}
