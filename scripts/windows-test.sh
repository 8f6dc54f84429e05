#!/usr/bin/env bash
# Cross-builds dbupgrade.exe and the stand-in vemradb.dll with MinGW-w64 and
# runs them under Wine on the sample databases, against the Linux build
# (build/dbupgrade with build/libvemradb.so) on the same samples: the console
# bytes must be the Linux ones with CR LF line ends, the run log must hold
# them in the same form, the databases afterwards must be the same table by
# table and row by row, and a missing library must fail the same way. Installs what it needs when missing. Exits nonzero on any failure.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
linux_build=$root/build
windows_build=$root/build-windows
# Prefix creation on the first start takes far longer than a run.
first_start_timeout=300
run_timeout=120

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

install_missing() {
    local packages=(g++-mingw-w64-x86-64-posix wine64 wine)
    command -v npm >/dev/null || packages+=(npm)
    bash "$root/scripts/install-deps.sh" "${packages[@]}"
}

build() {
    if [ ! -f "$linux_build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || return
    fi
    cmake --build "$linux_build" --target dbupgrade vemradb || return
    if [ ! -f "$windows_build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DDBUPGRADE_TESTS=OFF >/dev/null || return
    fi
    cmake --build "$windows_build"
}

# run_linux DIR [ARG...]: the Linux tool in DIR, output in DIR/out, DIR/err,
# exit status in DIR/status.
run_linux() {
    local dir=$1
    shift
    (cd "$dir" && timeout "$run_timeout" ./dbupgrade "$@" >out 2>err </dev/null)
    echo $? >"$dir/status"
}

run_windows() {
    local dir=$1
    shift
    (cd "$dir" && timeout "$run_timeout" wine dbupgrade.exe "$@" >out 2>err </dev/null)
    echo $? >"$dir/status"
}

# The Linux bytes with each line end written as CR LF.
crlf() {
    perl -pe 's/\n/\r\n/g' "$1"
}

show_difference() {
    diff <(iconv -c -f GBK -t UTF-8 "$1" | sed 's/\r/<CR>/g') <(iconv -c -f GBK -t UTF-8 "$2" | sed 's/\r/<CR>/g') | head -20
}

# compare_runs LABEL LINUX_DIR WINDOWS_DIR
compare_runs() {
    local label=$1 linux=$2 windows=$3
    if [ "$(cat "$windows/status")" = 0 ]; then
        pass "$label: exit status 0"
    else
        fail "$label: exit status $(cat "$windows/status") (Linux: $(cat "$linux/status"))"
        head -5 "$windows/err"
    fi
    for stream in out err; do
        if cmp -s <(crlf "$linux/$stream") "$windows/$stream"; then
            pass "$label: standard $stream as on Linux, with CR LF"
        else
            fail "$label: standard $stream differs from Linux's with CR LF"
            show_difference <(crlf "$linux/$stream") "$windows/$stream"
        fi
    done
    for database in vemradb.dat VarUruzuvozi.dat; do
        sqlite3 "$linux/$database" .dump >"$linux/$database.dump"
        sqlite3 "$windows/$database" .dump >"$windows/$database.dump"
        if [ -s "$linux/$database.dump" ] && cmp -s "$linux/$database.dump" "$windows/$database.dump"; then
            pass "$label: $database as on Linux"
        else
            fail "$label: $database differs from Linux's"
            show_difference "$linux/$database.dump" "$windows/$database.dump"
        fi
    done
}

check_imports() {
    local file=$1 imports
    imports=$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u | tr '\n' ' ')
    if [ "$imports" = "kernel32.dll msvcrt.dll " ]; then
        pass "$(basename "$file") imports only KERNEL32 and msvcrt"
    else
        fail "$(basename "$file") imports $imports"
    fi
}

install_missing || {
    fail "installing the build, MinGW-w64 and Wine packages"
    finish
}
if build; then
    pass "Linux and Windows builds"
else
    fail "Linux and Windows builds"
    finish
fi
check_imports "$windows_build/dbupgrade.exe"
check_imports "$windows_build/vemradb.dll"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/dbupgrade-windows.XXXXXX")
export WINEPREFIX=$scratch/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    [ -d "$WINEPREFIX" ] && wineserver -k
    rm -rf "$scratch"
}
trap cleanup EXIT

started=$SECONDS
if timeout "$first_start_timeout" wine wineboot -i >"$scratch/wineboot.log" 2>&1; then
    pass "Wine prefix created ($((SECONDS - started)) s)"
else
    fail "Wine prefix creation"
    cat "$scratch/wineboot.log"
    finish
fi

linux=$scratch/linux
windows=$scratch/windows
if bash "$root/scripts/sample-databases.sh" "$linux" && bash "$root/scripts/sample-databases.sh" "$windows"; then
    pass "sample databases built from tests/fixtures"
else
    fail "sample databases built from tests/fixtures"
    finish
fi
cp "$linux_build/dbupgrade" "$linux_build/libvemradb.so" "$linux/"
cp "$windows_build/dbupgrade.exe" "$windows_build/vemradb.dll" "$windows/"

run_linux "$linux"
run_windows "$windows"
compare_runs "upgrade of the samples" "$linux" "$windows"

# The run's record in dbupgrade.log: a header line, the console bytes as
# written, a line end before the closing line (the run ends within a line),
# and the closing line, every line end CR LF as Windows writes them.
log=$windows/dbupgrade.log
if [ -f "$log" ] && head -n 1 "$log" | grep -q $'^\\[.*\\] dbupgrade .* started: .*\r$' &&
    tail -n 1 "$log" | grep -q $'^\\[.*\\] dbupgrade ended with exit status 0\r$' &&
    cmp -s <(tail -n +2 "$log" | head -n -1) <(cat "$windows/out"; printf '\r\n'); then
    pass "upgrade of the samples: dbupgrade.log holds the console bytes, with CR LF"
else
    fail "upgrade of the samples: dbupgrade.log is not header, console bytes and closing line with CR LF"
    [ -f "$log" ] && head -c 400 "$log" | od -c | head -10
fi

# Again on the upgraded databases from the first step on: the statements that
# already took effect fail and are reported.
run_linux "$linux" 0
run_windows "$windows" 0
compare_runs "second upgrade from version 0" "$linux" "$windows"

rm "$linux/libvemradb.so" "$windows/vemradb.dll"
run_linux "$linux"
run_windows "$windows"
linux_status=$(cat "$linux/status")
windows_status=$(cat "$windows/status")
message="Cannot load the database library vemradb.dll: "
if [ "$windows_status" != 0 ] && [ "$windows_status" = "$linux_status" ] &&
    [ "$(head -c ${#message} "$windows/err")" = "$message" ] && [ ! -s "$windows/out" ]; then
    pass "missing vemradb.dll: exit status $windows_status and: $(tr -d '\r' <"$windows/err")"
else
    fail "missing vemradb.dll: exit status $windows_status (Linux: $linux_status), output:"
    cat "$windows/out" "$windows/err"
fi

finish
