#!/usr/bin/env bash
# Builds the Windows release folder (scripts/windows-release.sh) and the
# stand-in vemradb.dll for 64-bit and 32-bit Windows with MinGW-w64, and
# runs both released programs under Wine (the 32-bit one under 32-bit Wine)
# on the sample databases, against the Linux tool of the plain test build
# (build-test-plain/dbupgrade with its libvemradb.so) on the same samples:
# the console bytes must be the Linux ones with CR LF line ends, also with
# both streams to one file (the progress lines in order with standard
# output), the run log must hold them as that file does, the databases afterwards must be the same
# table by table and row by row, and a missing library must fail the same
# way, the run's backup line aside, whose folder name holds the time; each
# program's backup must be put back byte for byte by --restore, which must
# refuse with 7 while another Windows program holds the main database; a
# backup holding the main database's -wal must come back with it, the rows
# committed there read from the restored pair, the database's hidden mark
# kept, and a read-only main database must stop the restore by name with 5
# before anything is made. Each
# program and stand-in library must be built for its processor and import
# only KERNEL32 and msvcrt, and each released program import from them only
# functions on scripts/windows7-sp1-exports.txt (those Windows 7 SP1
# exports), carry its manifest and be fully stripped (no symbols, no debug
# sections); a library of the other bitness, a library whose own dependency
# is missing and one that is no library must each be named so; a program
# started by its full path from a directory without the databases must name
# both directories and exit 6, and one started while another Windows program
# holds the main database open must name the file and exit 7, nothing
# created or changed; a read-only database file and a read-only directory
# must be refused by name, with nothing changed, the read-only directory's
# run log going to the user's %TEMP%. In a folder whose name has Chinese
# characters, under the Chinese and under a Western code page, the bitness
# message, a run, --status and --restore must work as anywhere else, the
# run under the Chinese code page printing what the Linux tool prints for a
# user whose language is Chinese. Each
# program's version resource and --version must name its version and
# bitness, and its log the library loaded; started by start /wait or
# start /min, a failing and a succeeding run must return without a key;
# the cd hint must work when typed (a folder with "&", one with "%", a
# drive root); --restore from system32 must exit 6 and leave no log there;
# a database marked with attrib +r must be told from one the user lacks the
# rights to, the administrator hint given only below Program Files; and a
# restore in a folder it cannot write must refuse with 5 at each try
# without making a before-restore set. The programs speak the user's
# language: under the Chinese code page a run, --status, --restore and a
# refusal (a program started from another folder) must print no line of
# ours in English (none holding a fragment of an English text of
# console/messages.def), the run's and --status's bytes must be those of the
# Linux tool under LANG=zh_CN.UTF-8, and the load failures must be said in
# Chinese; under the default and the Western code page they are the Linux
# tool's English ones. Two Chinese folders whose names the Western code page
# shows alike must keep their records of the temporary folder apart.
# Installs what it needs when missing. Exits nonzero on any failure.
set -uo pipefail
source "$(dirname "$0")/common.sh"

linux_build=$(build_dir test-plain)
# Prefix creation on the first start takes far longer than a run.
first_start_timeout=300
run_timeout=120
arches=(x64 x86)
declare -A build_of=([x64]=$(build_dir windows-x64) [x86]=$(build_dir windows-x86))
declare -A mingw_of=([x64]=x86_64-w64-mingw32 [x86]=i686-w64-mingw32)
declare -A format_of=([x64]=pei-x86-64 [x86]=pei-i386)

# Programs that cannot load their library: LABEL | DIRECTORY | ARCH |
# LIBRARY | PROGRAM | LOCALE | REASON. LIBRARY is the stand-in of the x64 or
# x86 build, needs-absent (one that imports a DLL that is nowhere) or no-pe
# (a file that is no PE file); PROGRAM is run from the working directory,
# which holds the library; LOCALE is a key of locale_of; REASON is in
# Chinese under cp936, where the whole line is; @DLL@ in REASON stands for
# the library's Windows path.
load_failure_cases=(
    "x64 program, x86 library|mismatch-x64|x64|x86|dbupgrade.exe|default|vemradb.dll is a 32-bit library; this dbupgrade.exe is 64-bit: use the x86 build"
    "x86 program, x64 library|mismatch-x86|x86|x64|dbupgrade.exe|default|vemradb.dll is a 64-bit library; this dbupgrade.exe is 32-bit: use the x64 build"
    "x64 program, x86 library, Chinese folder, code page 936|期货 客户端 (x64)|x64|x86|dbupgrade.exe|cp936|vemradb.dll 是 32 位的程序库，而此 dbupgrade.exe 是 64 位的：请使用 x86 版本"
    "x86 program, x64 library, Chinese folder, code page 936|期货 客户端 (x86)|x86|x64|dbupgrade.exe|cp936|vemradb.dll 是 64 位的程序库，而此 dbupgrade.exe 是 32 位的：请使用 x64 版本"
    "x64 program, x86 library, Chinese folder, code page 1252|期货 客户端 位数 (x64, cp1252)|x64|x86|dbupgrade.exe|cp1252|vemradb.dll is a 32-bit library; this dbupgrade.exe is 64-bit: use the x86 build"
    "x86 program, x64 library, Chinese folder, code page 1252|期货 客户端 位数 (x86, cp1252)|x86|x64|dbupgrade.exe|cp1252|vemradb.dll is a 64-bit library; this dbupgrade.exe is 32-bit: use the x64 build"
    "x64 program, library without its dependency|dependency|x64|needs-absent|program/dbupgrade.exe|default|@DLL@ is there, but a library it needs is missing (Module not found.)"
    # The system's message with the file named where it puts "%1".
    "x86 program, vemradb.dll no library|not-a-library|x86|no-pe|dbupgrade.exe|default|Bad EXE format for @DLL@."
)

# The environment of a Windows program by the ANSI code page Wine gives it,
# which it takes from the locale: default, the test's own; cp936, Chinese
# (a locale built for the test, in $locales); cp1252, Western, file names
# still read as UTF-8.
locales=
declare -A locale_of=([default]="" [cp936]="LOCPATH=@LOCALES@ LC_ALL=zh_CN.UTF-8" [cp1252]="LC_ALL=C.UTF-8")
# locale_env LOCALE: the NAME=value words of LOCALE, for env.
locale_env() {
    echo "${locale_of[$1]//@LOCALES@/$locales}"
}

# Without write access, as each program: TARGET (. for the directory) |
# how: attrib, marked read-only with attrib +r; read-only, its write bits
# taken, which Wine shows as the read-only attribute; rights, left writable
# but given to root, so that the user lacks the rights alone | its name in
# the label | the refusal, @DIR@ standing for the directory's Windows path.
# Outside Program Files no refusal says to run as administrator.
read_only_cases=(
    "vemradb.dat|attrib|vemradb.dat|Cannot write the database file vemradb.dat: vemradb.dat is marked read-only (attrib -r vemradb.dat clears that)."
    "VarUruzuvozi.dat|read-only|VarUruzuvozi.dat|Cannot write the database file VarUruzuvozi.dat: VarUruzuvozi.dat is marked read-only (attrib -r VarUruzuvozi.dat clears that)."
    "vemradb.dat|rights|vemradb.dat of root|Cannot write the database file vemradb.dat: Access denied. Give the user running dbupgrade the right to write there, then try again."
    ".|read-only|directory|Cannot create the database journal in @DIR@: Access denied. Give the user running dbupgrade the right to write there, then try again."
)
administrator_hint=" The client is under Program Files: run the command prompt as administrator."

install_missing() {
    # locales: the definitions the Chinese locale is built from.
    local packages=("${windows_packages[@]}" wine64 wine wine32:i386 locales)
    # The 32-bit program runs under 32-bit Wine, a package of the i386
    # architecture.
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 || return
    install_deps "${packages[@]}"
}

# Builds the Linux tool and library, the release folder (its path in $dist)
# and both stand-in libraries; the two SQLite compiles run side by side.
build() {
    build_preset test-plain --target dbupgrade vemradb || return
    dist=$(bash "$root/scripts/windows-release.sh") || return
    local pids=() arch status=0
    for arch in "${arches[@]}"; do
        cmake --build "${build_of[$arch]}" --target vemradb >"$scratch/build-$arch.log" 2>&1 &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    ((status == 0)) || cat "$scratch"/build-*.log
    return $status
}

# run_in DIR COMMAND...: COMMAND in DIR, output in DIR/out, DIR/err, exit
# status in DIR/status.
run_in() {
    local dir=$1
    shift
    (cd "$dir" && timeout "$run_timeout" "$@" >out 2>err </dev/null)
    echo $? >"$dir/status"
}
# run_joined DIR COMMAND...: as run_in, both streams to one file,
# DIR/joined, as "> joined 2>&1" has them.
run_joined() {
    local dir=$1
    shift
    (cd "$dir" && timeout "$run_timeout" "$@" >joined 2>&1 </dev/null)
    echo $? >"$dir/status"
}
# The Linux tool's language comes from the locale variables: English
# without them, Chinese with LANG=zh_CN.UTF-8, as a Windows program's under
# the Chinese code page.
english_env=(env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE)
chinese_env=(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=zh_CN.UTF-8)
run_linux() {
    local dir=$1
    shift
    run_in "$dir" "${english_env[@]}" ./dbupgrade "$@"
}
run_linux_chinese() {
    local dir=$1
    shift
    run_in "$dir" "${chinese_env[@]}" ./dbupgrade "$@"
}
run_windows() {
    local dir=$1
    shift
    run_in "$dir" wine dbupgrade.exe "$@"
}

# The Linux bytes with each line end written as CR LF.
crlf() {
    perl -pe 's/\n/\r\n/g' "$1"
}

# The backup's folder named without the time it was made.
untimed() {
    sed 's#dbupgrade-backup/[0-9_-]*#dbupgrade-backup/TIME#g'
}

# write_english_fragments FILE: the English texts of the message table
# (console/messages.def), each cut at its arguments ({N}) and its line ends,
# one fragment of 12 or more characters a line: a line of output that holds
# one is a line of ours left in English, but for the client's own lines.
write_english_fragments() {
    python3 - "$root/console/messages.def" >"$1" <<'PYTHON'
import re, sys
literal = r'"(?:[^"\\]|\\.)*"'
texts = r"((?:%s\s*)+)" % literal
row = re.compile(r"MESSAGE\(\s*\w+\s*,\s*%s,\s*%s\)" % (texts, texts))
escapes = {"n": "\n", "t": "\t"}
def unescaped(text):
    return re.sub(r"\\(.)", lambda m: escapes.get(m.group(1), m.group(1)), text)
fragments = set()
for match in row.finditer(open(sys.argv[1], encoding="utf-8").read()):
    english = "".join(unescaped(part[1:-1]) for part in re.findall(literal, match.group(1)))
    for fragment in re.split(r"\{[1-9]\}|\n", english):
        if len(fragment.strip()) >= 12:
            fragments.add(fragment.strip())
print("\n".join(sorted(fragments)))
PYTHON
}

# english_lines FILE...: the lines of the FILEs (GBK) that hold a fragment
# of $english_fragments, in UTF-8.
english_lines() {
    local file
    # The client's own line of the main database's versions is English.
    for file in "$@"; do iconv -c -f GBK -t UTF-8 "$file" | tr -d '\r'; echo; done | grep -v '^dbversion: ' |
        grep -F -f "$english_fragments"
}

# expect_chinese LABEL FILE...: no line of the FILEs is a line of ours in
# English; each one that is is printed.
expect_chinese() {
    local label=$1 english
    shift
    english=$(english_lines "$@")
    if [ -z "$english" ]; then
        pass "$label: no line of ours in English"
    else
        fail "$label: lines of ours in English:"
        printf '    %s\n' "$english" | head -20
    fi
}

# The dates and times a run prints, and the backup sets named by them, as
# TIME.
timeless() {
    sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}[ _][0-9]{2}[-:][0-9]{2}[-:][0-9]{2}/TIME/g'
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
        if cmp -s <(crlf "$linux/$stream" | untimed) <(untimed <"$windows/$stream"); then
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

# check_log ARCH DIR LINUX: the record of the run in DIR, whose streams went
# to one file (DIR/joined), in DIR/dbupgrade.log: a header line naming the
# version, the bitness, the Windows version and the computer; the console
# bytes as that file holds them (the progress lines of each chain's start and
# end on standard error in order with standard output, each on a line of its
# own) with, in the log alone, the line naming the library loaded by its full
# path and bitness; and the closing line with the verdict's first line, every
# line end CR LF as Windows writes them; the file itself as Linux's with CR LF.
check_log() {
    local arch=$1 dir=$2 linux=$3 log=$2/dbupgrade.log bits library
    bits=$([ "$arch" = x64 ] && echo 64 || echo 32)
    library="library loaded: $(winepath -w "$dir/vemradb.dll" 2>/dev/null) ($bits-bit)"
    local library_line='s/^library loaded: [^\r\n]*\r\n//m'
    # The log's own record lines begin with its mark, the byte 0x1E; the
    # library's line does not, so that --status never takes it for one.
    if [ -f "$log" ] &&
        head -n 1 "$log" | grep -q $'^\x1e\\[.*\\] dbupgrade '"$(project_version) ($bits-bit, Windows [0-9.]*, computer [^)]*) started: .*"$'\r$' &&
        grep -qxF "$library"$'\r' "$log" &&
        tail -n 1 "$log" | grep -q $'^\x1e\\[.*\\] dbupgrade ended with exit status 0: Upgrade complete: .*\r$' &&
        cmp -s <(tail -n +2 "$log" | head -n -1 | perl -0pe "$library_line") "$dir/joined"; then
        pass "$arch upgrade of the samples: dbupgrade.log holds its header, the library loaded and the console bytes, with CR LF"
    else
        fail "$arch upgrade of the samples: dbupgrade.log is not header, library line, console bytes and closing line with CR LF"
        [ -f "$log" ] && head -c 600 "$log" | od -c | head -14
    fi
    if grep -q $'^Upgrading VarUruzuvozi.dat: 44 steps from step 0.\r$' "$dir/joined" &&
        cmp -s <(crlf "$linux/joined" | untimed) <(untimed <"$dir/joined"); then
        pass "$arch upgrade of the samples to one file: the progress lines in order, as on Linux with CR LF"
    else
        fail "$arch upgrade of the samples to one file differs from Linux's with CR LF"
        show_difference <(crlf "$linux/joined") "$dir/joined"
    fi
}

# expect_status_exit LABEL DIR STATUS: the --status just run in DIR exited
# with STATUS (13: a plain run would send steps; 0: up to date).
expect_status_exit() {
    local label=$1 dir=$2 expected=$3
    if [ "$(cat "$dir/status")" = "$expected" ]; then
        pass "$label: exit status $expected"
    else
        fail "$label: exit status $(cat "$dir/status"), expected $expected"
        tr -d '\r' <"$dir/err" | head -5
    fi
}

# check_record LABEL ARCH DIR FOLDER [VERDICT]: DIR/dbupgrade-result.json
# after a run that went through is JSON in UTF-8 naming the upgrade, its
# bitness, exit status 0, the samples' versions before and the final ones
# after, a verdict beginning with VERDICT ("Upgrade complete: " unless
# given), its verified backup, and a working directory whose last part is
# FOLDER.
check_record() {
    local label=$1 arch=$2 dir=$3 folder=$4 verdict=${5:-Upgrade complete: } bits
    bits=$([ "$arch" = x64 ] && echo 64 || echo 32)
    if FOLDER=$folder BITS=$bits VERSION=$(project_version) VERDICT=$verdict python3 -c '
import json, os, re, sys
with open(sys.argv[1], "rb") as f:
    record = json.loads(f.read().decode("utf-8"))
assert record["format"] == 1
assert record["tool"] == {"version": os.environ["VERSION"], "bits": int(os.environ["BITS"])}, record["tool"]
assert record["command"] == "upgrade" and record["exitStatus"] == 0
assert record["versions"] == {"before": {"main": 30, "arbitrage": None}, "after": {"main": 201, "arbitrage": 44}}
assert record["verdict"].startswith(os.environ["VERDICT"]) and record["stopLine"] is None
assert len(record["backups"]) == 1 and record["backups"][0]["verified"] is True
assert re.split(r"[\\/]", record["directory"])[-1] == os.environ["FOLDER"], record["directory"]
' "$dir/dbupgrade-result.json" 2>"$dir/record.err"; then
        pass "$label: dbupgrade-result.json parses and holds the run"
    else
        fail "$label: dbupgrade-result.json does not hold the run"
        tail -n 3 "$dir/record.err"
    fi
}

# The functions of KERNEL32 and msvcrt that Windows 7 SP1 exports and the
# programs may import.
windows7_exports=$root/scripts/windows7-sp1-exports.txt

# imported_functions ARCH FILE: "DLL FUNCTION" for each function FILE
# imports, the DLL in lower case, from the hint/name lines under each "DLL
# Name:" of objdump; an import by ordinal alone as "DLL ordinal:N", a line
# not understood as "DLL unread:LINE".
imported_functions() {
    "${mingw_of[$1]}-objdump" -p "$2" | awk '
        /^\tDLL Name: / { dll = tolower($3); next }
        dll == "" || /^\tvma: / { next }
        NF == 0 { dll = ""; next }
        NF == 3 && $3 == "<none>" { print dll, "ordinal:" $2; next }
        NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print dll, $3; next }
        { sub(/^[ \t]+/, ""); print dll, "unread:" $0 }'
}

# check_program ARCH FILE: the PE format of ARCH and only KERNEL32 and msvcrt
# imported; from a dbupgrade.exe, only functions on the Windows 7 SP1 list
# (the stand-in library is never shipped).
check_program() {
    local arch=$1 file=$2 label format imports functions unlisted
    label="$arch $(basename "$file")"
    format=$("${mingw_of[$arch]}-objdump" -f "$file" | sed -n 's/.*file format //p')
    if [ "$format" = "${format_of[$arch]}" ]; then
        pass "$label: $format"
    else
        fail "$label: file format $format, expected ${format_of[$arch]}"
    fi
    imports=$("${mingw_of[$arch]}-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u | tr '\n' ' ')
    if [ "$imports" = "kernel32.dll msvcrt.dll " ]; then
        pass "$label imports only KERNEL32 and msvcrt"
    else
        fail "$label imports $imports"
    fi
    [ "$(basename "$file")" = dbupgrade.exe ] || return 0
    functions=$(imported_functions "$arch" "$file" | grep -E '^(kernel32|msvcrt)\.dll ')
    unlisted=$(grep -v -e ' ordinal:' -e ' unread:' <<<"$functions" | LC_ALL=C sort -u |
        LC_ALL=C comm -23 - <(awk '!/^#/ && NF { print tolower($1), $2 }' "$windows7_exports" | LC_ALL=C sort -u))
    if [ -z "$functions" ]; then
        fail "$label: no function of KERNEL32 or msvcrt read from its import table"
    elif grep -q -e ' ordinal:' -e ' unread:' <<<"$functions"; then
        fail "$label: imports the Windows 7 SP1 list cannot check (by ordinal alone, or not understood): $(grep -e ' ordinal:' -e ' unread:' <<<"$functions" | paste -sd ',' | sed 's/,/, /g')"
    elif [ -n "$unlisted" ]; then
        fail "$label imports functions not on ${windows7_exports#"$root/"}: $(paste -sd ',' <<<"$unlisted" | sed 's/,/, /g')"
    else
        pass "$label imports from KERNEL32 and msvcrt only functions on the Windows 7 SP1 list"
    fi
}

# symbol_count FILE: the NumberOfSymbols of the PE file's COFF header, which
# follows the signature at the offset in 0x3c. PointerToSymbolTable may stay
# set with no symbols: the 32-bit program's section name .eh_frame, longer
# than eight characters, lives in the string table that follows the symbols.
symbol_count() {
    local header
    header=$(od -An -tu4 --endian=little -j 60 -N 4 "$1" | tr -d ' ')
    od -An -tu4 --endian=little -j $((header + 16)) -N 4 "$1" | tr -d ' '
}

# The project's version, as CMake holds it: "1.0.0".
project_version() {
    sed -n 's/^project(dbupgrade VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt"
}

# check_version_resource ARCH RSRC: the .rsrc section RSRC of ARCH's program
# holds a VS_VERSION_INFO whose fixed part gives the project's version as
# file and product version (1.0.0 as 1,0,0,0), and the description naming
# the bitness, as the file's Properties show them.
check_version_resource() {
    local arch=$1 rsrc=$2 bits found
    bits=$([ "$arch" = x64 ] && echo 64 || echo 32)
    found=$(python3 - "$rsrc" "dbupgrade ($arch, $bits-bit)" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
info = data.find("VS_VERSION_INFO".encode("utf-16-le"))
fixed = data.find(b"\xbd\x04\xef\xfe", info) if info >= 0 else -1
if fixed < 0:
    print("no VS_VERSION_INFO")
    sys.exit()
file_ms, file_ls, product_ms, product_ls = struct.unpack("<4I", data[fixed + 8:fixed + 24])
version = lambda ms, ls: "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
described = sys.argv[2].encode("utf-16-le") in data
print(version(file_ms, file_ls), version(product_ms, product_ls), "described" if described else "undescribed")
PYTHON
)
    local expected="$(project_version).0 $(project_version).0 described"
    if [ "$found" = "$expected" ]; then
        pass "$arch dbupgrade.exe: version resource $(project_version).0, described as dbupgrade ($arch, $bits-bit)"
    else
        fail "$arch dbupgrade.exe: version resource reads \"$found\", expected \"$expected\""
    fi
}

# The released folder: both programs and the guide, nothing else; the
# programs with their manifest and fully stripped; the guide GBK with every
# line ending in CR LF.
check_release() {
    local arch program rsrc listing symbols debug
    listing=$(cd "$dist" && find . -type f | sort | tr '\n' ' ')
    if [ "$listing" = "./README.txt ./x64/dbupgrade.exe ./x86/dbupgrade.exe " ]; then
        pass "release folder $(basename "$dist"): README.txt, x64/dbupgrade.exe and x86/dbupgrade.exe only"
    else
        fail "release folder $(basename "$dist") holds $listing"
    fi
    for arch in "${arches[@]}"; do
        program=$dist/$arch/dbupgrade.exe
        check_program "$arch" "$program"
        rsrc=$scratch/rsrc-$arch
        if "${mingw_of[$arch]}-objcopy" -O binary -j .rsrc "$program" "$rsrc" &&
            grep -q 'requestedExecutionLevel level="asInvoker"' "$rsrc"; then
            pass "$arch dbupgrade.exe: asInvoker manifest in its resources"
        else
            fail "$arch dbupgrade.exe: no asInvoker manifest in its resources"
        fi
        check_version_resource "$arch" "$rsrc"
        symbols=$(symbol_count "$program")
        debug=$("${mingw_of[$arch]}-objdump" -h "$program" | grep -o '\.debug[^ ]*' | tr '\n' ' ')
        if [ "$symbols" = 0 ] && [ -z "$debug" ]; then
            pass "$arch dbupgrade.exe: fully stripped, no symbols and no debug sections"
        else
            fail "$arch dbupgrade.exe: not fully stripped: ${symbols:-unknown} symbols, debug sections: ${debug:-none}"
        fi
    done
    if iconv -f GBK -t UTF-8 "$dist/README.txt" >/dev/null && ! grep -q $'[^\r]$' "$dist/README.txt" &&
        [ "$(tail -c 2 "$dist/README.txt" | od -An -tx1 | tr -d ' \n')" = 0d0a ] && grep -q "x86" "$dist/README.txt"; then
        pass "README.txt: GBK, every line ending in CR LF"
    else
        fail "README.txt: not GBK with CR LF line ends"
    fi
}

# expect_load_failure LABEL DIR LOCALE REASON: the run in DIR exited 2,
# printed nothing on standard output and the library line with REASON on
# standard error, in Chinese under cp936, and left the databases as they
# were.
expect_load_failure() {
    local label=$1 dir=$2 locale=$3 reason=$4 expected
    expected="Cannot load the database library vemradb.dll: $reason"$'\r'
    [ "$locale" = cp936 ] && expected="无法加载数据库程序库 vemradb.dll：$reason"$'\r'
    if [ "$(cat "$dir/status")" = 2 ] && [ ! -s "$dir/out" ] && [ "$(iconv -f GBK -t UTF-8 "$dir/err")" = "$expected" ] &&
        (cd "$dir" && md5sum -c --quiet before.md5 >/dev/null 2>&1); then
        pass "$label: exit status 2 and: $(iconv -f GBK -t UTF-8 "$dir/err" | tr -d '\r')"
    else
        fail "$label: exit status $(cat "$dir/status"), expected 2 and: $expected"
        cat "$dir/out"
        iconv -c -f GBK -t UTF-8 "$dir/err"
    fi
}

# expect_refusal LABEL DIR REFUSAL: the run in DIR exited 5, printed nothing
# on standard output and REFUSAL as the last line on standard error (a
# read-only directory holds no run log, which a line before says), and left
# the databases as they were, with no file of its own but the run log.
expect_refusal() {
    local label=$1 dir=$2 expected=$3
    if [ "$(cat "$dir/status")" = 5 ] && [ ! -s "$dir/out" ] && [ "$(tail -n 1 "$dir/err")" = "$expected"$'\r' ] &&
        (cd "$dir" && md5sum -c --quiet before.md5 >/dev/null 2>&1) &&
        [ -z "$(cd "$dir" && ls | grep -v -x -e dbupgrade.exe -e vemradb.dll -e vemradb.dat -e VarUruzuvozi.dat \
            -e before.md5 -e out -e err -e status -e dbupgrade.log)" ]; then
        pass "$label: exit status 5, nothing changed, and: $(tail -n 1 "$dir/err" | tr -d '\r')"
    else
        fail "$label: exit status $(cat "$dir/status"), expected 5 and: $expected"
        cat "$dir/out" "$dir/err"
        ls "$dir"
    fi
}

# expect_check_refusal LABEL DIR STATUS LINE: the run in DIR exited STATUS,
# printed nothing on standard output and LINE alone on standard error, and
# left the databases in DIR as they were.
expect_check_refusal() {
    local label=$1 dir=$2 status=$3 expected=$4
    if [ "$(cat "$dir/status")" = "$status" ] && [ ! -s "$dir/out" ] && [ "$(cat "$dir/err")" = "$expected"$'\r' ]; then
        pass "$label: exit status $status and: $(tr -d '\r' <"$dir/err")"
    else
        fail "$label: exit status $(cat "$dir/status"), expected $status and: $expected"
        cat "$dir/out" "$dir/err"
    fi
}

# check_shared_log ARCH DIR DIR_PATH: the refused run in the read-only DIR
# (DIR_PATH in Windows form) said that its log goes to the user's %TEMP%,
# and that log holds a record whose header names DIR_PATH, with what the
# run printed and exit status 5; --status in DIR reads that record.
check_shared_log() {
    local arch=$1 dir=$2 directory_path=$3 log label="$1 program, read-only directory"
    log=$(find "$user_home/wineprefix/drive_c/users" -path '*/Temp/dbupgrade.log' | head -n 1)
    if [ -n "$log" ] && head -n 1 "$dir/err" | grep -q $'^dbupgrade: cannot write the run log dbupgrade.log (Access denied.); it goes to C:\\\\.*\\\\Temp\\\\dbupgrade.log\r$' &&
        DIR=$directory_path perl -0ne 'print $1 if /\] dbupgrade [^\r\n]*? started in \Q$ENV{DIR}\E: [^\r\n]*\r\n(.*?)\x1e\[[^]]*\] dbupgrade ended with exit status 5\r\n/s' "$log" |
        cmp -s - "$dir/err"; then
        pass "$label: the run log in %TEMP%, its header naming the directory, with the refusal"
    else
        fail "$label: no record of the refusal in %TEMP%\\dbupgrade.log (${log:-not found})"
        head -n 1 "$dir/err"
        [ -n "$log" ] && tail -n 5 "$log"
    fi
    run_in "$dir" "${as_user[@]}" wine dbupgrade.exe --status
    if tail -n 1 "$dir/out" | grep -q $'Temp\\\\dbupgrade.log (the run could not write dbupgrade.log here): last run .*, exit status 5\r$'; then
        pass "$label: --status names the record in %TEMP%"
    else
        fail "$label: --status ends with: $(tail -n 1 "$dir/out")"
    fi
}

# A Windows program that opens FILE with no sharing, as a program that keeps
# others out would, says "held" and waits until the file "release" is in
# the working directory (two minutes at most).
holder_source='#include <windows.h>
#include <stdio.h>
int main(int argc, char** argv) {
    HANDLE file;
    int waited;
    if (argc != 2) return 2;
    file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 1;
    printf("held\n");
    fflush(stdout);
    for (waited = 0; waited < 1200 && GetFileAttributesA("release") == INVALID_FILE_ATTRIBUTES; ++waited) Sleep(100);
    CloseHandle(file);
    return 0;
}'

# A directory with the sample databases and the ARCH program.
client_dir() {
    local dir=$1 arch=$2
    mkdir -p "$dir" && bash "$root/scripts/sample-databases.sh" "$dir" >/dev/null || return
    cp "$dist/$arch/dbupgrade.exe" "$dir/" && (cd "$dir" && md5sum vemradb.dat VarUruzuvozi.dat >before.md5)
}

# place_library DIR ARCH KIND: vemradb.dll in DIR, of a kind of
# load_failure_cases, built with ARCH's tools when it is built here.
place_library() {
    local dir=$1 arch=$2 kind=$3
    case $kind in
        x64 | x86) cp "${build_of[$kind]}/vemradb.dll" "$dir/" ;;
        needs-absent)
            printf 'LIBRARY absent.dll\nEXPORTS\nAbsentFunction\n' >"$scratch/absent.def" &&
                "${mingw_of[$arch]}-dlltool" -d "$scratch/absent.def" -l "$scratch/libabsent.a" &&
                printf 'void AbsentFunction(void);\n__declspec(dllexport) void CreateVemraDB(void) { AbsentFunction(); }\n' >"$scratch/needs_absent.c" &&
                "${mingw_of[$arch]}-gcc" -shared -o "$dir/vemradb.dll" "$scratch/needs_absent.c" -L"$scratch" -labsent
            ;;
        no-pe) echo "not a library" >"$dir/vemradb.dll" ;;
    esac
}

# A client directory of the ARCH program for the unprivileged user.
user_dir() {
    local dir=$1 arch=$2
    client_dir "$dir" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$dir/" || return
    [ ${#as_user[@]} -eq 0 ] || chown -R nobody:nogroup "$dir"
}

install_missing || {
    fail "installing the build, MinGW-w64 and Wine packages"
    finish
}
scratch=$(scratch_directory windows)
export WINEPREFIX=$scratch/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Runs as an unprivileged user, whom file modes bind: nobody when the test
# runs as root, with a home and a Wine prefix of its own in a directory it
# may enter, wherever the checkout and TMPDIR lie.
as_user=()
user_home=$(user_scratch_directory windows-user nobody nogroup) || {
    fail "a directory of the unprivileged user"
    rm -rf "$scratch"
    finish
}
if [ "$(id -u)" = 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$user_home" WINEPREFIX="$user_home/wineprefix")
fi
cleanup() {
    [ -d "$WINEPREFIX" ] && wineserver -k
    [ ${#as_user[@]} -gt 0 ] && [ -d "$user_home/wineprefix" ] && "${as_user[@]}" wineserver -k
    rm -rf "$scratch" "$user_home"
}
trap cleanup EXIT

started=$SECONDS
if build; then
    pass "Linux build, Windows release folder and stand-in libraries ($((SECONDS - started)) s)"
else
    fail "Linux build, Windows release folder and stand-in libraries"
    finish
fi
check_release
for arch in "${arches[@]}"; do check_program "$arch" "${build_of[$arch]}/vemradb.dll"; done

started=$SECONDS
if timeout "$first_start_timeout" wine wineboot -i >"$scratch/wineboot.log" 2>&1; then
    pass "Wine prefix created ($((SECONDS - started)) s)"
else
    fail "Wine prefix creation"
    cat "$scratch/wineboot.log"
    finish
fi
locales=$scratch/locales
if mkdir "$locales" && localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" >"$scratch/localedef.log" 2>&1; then
    pass "Chinese locale built"
else
    fail "Chinese locale built"
    cat "$scratch/localedef.log"
fi

linux=$scratch/linux
if bash "$root/scripts/sample-databases.sh" "$linux" >/dev/null; then
    pass "sample databases built from tests/fixtures"
else
    fail "sample databases built from tests/fixtures"
    finish
fi
cp "$linux_build/dbupgrade" "$linux_build/libvemradb.so" "$linux/"
for arch in "${arches[@]}"; do
    client_dir "$scratch/$arch" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$scratch/$arch/"
done

linux_joined=$scratch/linux-joined
mkdir "$linux_joined" && cp "$linux"/{dbupgrade,libvemradb.so,vemradb.dat,VarUruzuvozi.dat} "$linux_joined/"
run_joined "$linux_joined" "${english_env[@]}" ./dbupgrade
run_linux "$linux"
linux_first=$scratch/linux-first
mkdir "$linux_first" && cp "$linux"/{out,err,status,vemradb.dat,VarUruzuvozi.dat} "$linux_first/"
run_linux "$linux" 0
# The Linux tool's Chinese run of the samples and its --status after it.
linux_chinese=$scratch/linux-chinese
linux_chinese_first=$scratch/linux-chinese-first
linux_chinese_status=$scratch/linux-chinese-status
bash "$root/scripts/sample-databases.sh" "$linux_chinese" >/dev/null && cp "$linux"/{dbupgrade,libvemradb.so} "$linux_chinese/"
run_linux_chinese "$linux_chinese"
mkdir "$linux_chinese_first" && cp "$linux_chinese"/{out,err,status,vemradb.dat,VarUruzuvozi.dat} "$linux_chinese_first/"
run_linux_chinese "$linux_chinese" --status
mkdir "$linux_chinese_status" && cp "$linux_chinese"/{out,err,status} "$linux_chinese_status/"
english_fragments=$scratch/english-fragments
write_english_fragments "$english_fragments"
if [ "$(wc -l <"$english_fragments")" -ge 20 ]; then
    pass "message table: $(wc -l <"$english_fragments") fragments of its English texts to look for"
else
    fail "message table: only $(wc -l <"$english_fragments") fragments of its English texts read"
fi
for arch in "${arches[@]}"; do
    windows=$scratch/$arch
    run_windows "$windows" --status
    expect_status_exit "$arch --status on the samples" "$windows" 13
    run_windows "$windows"
    compare_runs "$arch upgrade of the samples" "$linux_first" "$windows"
    check_record "$arch upgrade of the samples" "$arch" "$windows" "$(basename "$windows")"
    run_windows "$windows" --status
    expect_status_exit "$arch --status after the upgrade" "$windows" 0
    joined=$scratch/$arch-joined
    client_dir "$joined" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$joined/"
    run_joined "$joined" wine dbupgrade.exe
    check_log "$arch" "$joined" "$linux_joined"
    # Again on the upgraded databases from the first step on: the statements
    # that already took effect fail and are reported.
    run_windows "$windows" 0
    compare_runs "$arch second upgrade from version 0" "$linux" "$windows"
done

# A run, --status and --restore in a folder whose name has Chinese
# characters, under the Chinese code page and under a Western one, where the
# working directory's ANSI name holds "?" in their place: the tool names the
# databases, the probes and the backups relative to the working directory.
# Under the Chinese code page it speaks Chinese, as the Linux tool under
# LANG=zh_CN.UTF-8, and no line of ours is left in English.
for arch in "${arches[@]}"; do
    for locale in cp936 cp1252; do
        dir="$scratch/期货 客户端 ($arch, $locale)"
        label="$arch upgrade in a Chinese folder, $locale"
        linux_run=$linux_first
        [ "$locale" = cp936 ] && linux_run=$linux_chinese_first
        client_dir "$dir" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$dir/"
        # shellcheck disable=SC2046 # the settings are words
        run_in "$dir" env $(locale_env "$locale") wine dbupgrade.exe
        compare_runs "$label" "$linux_run" "$dir"
        if [ "$locale" = cp936 ]; then
            expect_chinese "$label" "$dir/out" "$dir/err"
            check_record "$label" "$arch" "$dir" "$(basename "$dir")" "升级完成："
        fi
        # shellcheck disable=SC2046
        run_in "$dir" env $(locale_env "$locale") wine dbupgrade.exe --status
        if [ "$locale" = cp936 ]; then
            if [ "$(cat "$dir/status")" = 0 ] &&
                cmp -s <(crlf "$linux_chinese_status/out" | timeless) <(timeless <"$dir/out") &&
                cmp -s <(crlf "$linux_chinese_status/err" | timeless) <(timeless <"$dir/err"); then
                pass "$label: --status exit status 0, as on Linux in Chinese with CR LF, the times aside"
            else
                fail "$label: --status exit status $(cat "$dir/status"), or its lines differ from Linux's in Chinese"
                show_difference <(crlf "$linux_chinese_status/out" | timeless) <(timeless <"$dir/out")
                show_difference <(crlf "$linux_chinese_status/err" | timeless) <(timeless <"$dir/err")
            fi
            expect_chinese "$label: --status" "$dir/out" "$dir/err"
        elif [ "$(cat "$dir/status")" = 0 ] && head -n 1 "$dir/err" | grep -q $'^backups in dbupgrade-backup:\r$' &&
            tail -n 1 "$dir/out" | grep -q $'^dbupgrade.log: last run .*, exit status 0\r$'; then
            pass "$label: --status exit status 0, the run's record and its backup read"
        else
            fail "$label: --status exit status $(cat "$dir/status"), last line: $(tail -n 1 "$dir/out" | iconv -c -f GBK -t UTF-8)"
            cat "$dir/err"
        fi
        # shellcheck disable=SC2046
        run_in "$dir" env $(locale_env "$locale") wine dbupgrade.exe --restore
        if [ "$(cat "$dir/status")" = 0 ] && (cd "$dir" && md5sum -c --quiet before.md5 >/dev/null 2>&1); then
            pass "$label: --restore puts both databases back byte for byte"
        else
            fail "$label: --restore exit status $(cat "$dir/status"), or the files differ"
            cat "$dir/err"
        fi
        [ "$locale" = cp936 ] && expect_chinese "$label: --restore" "$dir/out" "$dir/err"
    done
done

rm "$linux/libvemradb.so"
run_linux "$linux"
message="Cannot load the database library vemradb.dll: "
for arch in "${arches[@]}"; do
    windows=$scratch/$arch
    rm "$windows/vemradb.dll"
    run_windows "$windows"
    linux_status=$(cat "$linux/status")
    windows_status=$(cat "$windows/status")
    if [ "$windows_status" != 0 ] && [ "$windows_status" = "$linux_status" ] &&
        [ "$(head -c ${#message} "$windows/err")" = "$message" ] && [ ! -s "$windows/out" ]; then
        pass "$arch missing vemradb.dll: exit status $windows_status and: $(tr -d '\r' <"$windows/err")"
    else
        fail "$arch missing vemradb.dll: exit status $windows_status (Linux: $linux_status), output:"
        cat "$windows/out" "$windows/err"
    fi
done
# The check for lines of ours in English finds the English load failure.
if [ -n "$(english_lines "$linux/err")" ]; then
    pass "the check for lines of ours in English finds: $(english_lines "$linux/err")"
else
    fail "the check for lines of ours in English does not find: $(cat "$linux/err")"
fi

for case in "${load_failure_cases[@]}"; do
    IFS='|' read -r label name arch library program locale reason <<<"$case"
    dir=$scratch/$name
    client_dir "$dir" "$arch" && place_library "$dir" "$arch" "$library"
    if [ "$program" != dbupgrade.exe ]; then
        mkdir -p "$dir/$(dirname "$program")" && mv "$dir/dbupgrade.exe" "$dir/$program"
    fi
    # shellcheck disable=SC2046 # the settings are words
    run_in "$dir" env $(locale_env "$locale") wine "$program"
    library_path=$(winepath -w "$dir/vemradb.dll" 2>/dev/null)
    expect_load_failure "$label" "$dir" "$locale" "${reason//@DLL@/"$library_path"}"
done

# Started by its full path from a directory without the databases, as from
# C:\Windows\System32: nothing may be created there.
for arch in "${arches[@]}"; do
    client=$scratch/$arch-client
    elsewhere=$scratch/$arch-elsewhere
    client_dir "$client" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$client/" && mkdir -p "$elsewhere"
    run_in "$elsewhere" wine "$(winepath -w "$client/dbupgrade.exe" 2>/dev/null)"
    client_path=$(winepath -w "$client" 2>/dev/null | sed 's/\\$//')
    elsewhere_path=$(winepath -w "$elsewhere" 2>/dev/null | sed 's/\\$//')
    expect_check_refusal "$arch program started from another directory" "$elsewhere" 6 \
        "There is no vemradb.dat in the working directory $elsewhere_path; the tool's own directory $client_path holds one: run dbupgrade there (cd /d \"$client_path\")."
    left=$(cd "$elsewhere" && ls | grep -v -x -e out -e err -e status)
    if [ -z "$left" ] && (cd "$client" && md5sum -c --quiet before.md5 >/dev/null 2>&1); then
        pass "$arch program started from another directory: nothing created there, the client's databases unchanged"
    else
        fail "$arch program started from another directory: left $left, or changed the client's databases"
    fi
    # The same refusal under the Chinese code page, in Chinese.
    label="$arch program started from another directory, cp936"
    elsewhere=$scratch/$arch-elsewhere-cp936
    mkdir -p "$elsewhere"
    # shellcheck disable=SC2046 # the settings are words
    run_in "$elsewhere" env $(locale_env cp936) wine "$(winepath -w "$client/dbupgrade.exe" 2>/dev/null)"
    if [ "$(cat "$elsewhere/status")" = 6 ] && [ ! -s "$elsewhere/out" ] && [ "$(wc -l <"$elsewhere/err")" = 1 ]; then
        pass "$label: exit status 6 and: $(iconv -c -f GBK -t UTF-8 "$elsewhere/err" | tr -d '\r')"
    else
        fail "$label: exit status $(cat "$elsewhere/status"), expected 6 and one line:"
        cat "$elsewhere/out"
        iconv -c -f GBK -t UTF-8 "$elsewhere/err"
    fi
    expect_chinese "$label" "$elsewhere/out" "$elsewhere/err"
done

# run_windows_while_holding DIR ARCH FILE [ARGS...]: runs the program in DIR
# while the holder program (built below) keeps DIR's FILE open with no
# sharing, then lets the holder go.
run_windows_while_holding() {
    local dir=$1 arch=$2 file=$3 holder
    shift 3
    (cd "$dir" && exec wine "$scratch/holder-$arch.exe" "$file" >holder.out 2>/dev/null </dev/null) &
    holder=$!
    for _ in $(seq 600); do
        grep -q held "$dir/holder.out" 2>/dev/null && break
        sleep 0.1
    done
    run_windows "$dir" "$@"
    touch "$dir/release"
    wait "$holder"
    rm -f "$dir/release" "$dir/holder.out"
}

# run_windows_while_held DIR ARCH [ARGS...]: the same, holding vemradb.dat.
run_windows_while_held() {
    local dir=$1 arch=$2
    shift 2
    run_windows_while_holding "$dir" "$arch" vemradb.dat "$@"
}

# Another Windows program holding the main database open.
for arch in "${arches[@]}"; do
    dir=$scratch/$arch-held
    client_dir "$dir" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$dir/"
    printf '%s\n' "$holder_source" >"$scratch/holder.c"
    "${mingw_of[$arch]}-gcc" -o "$scratch/holder-$arch.exe" "$scratch/holder.c" || fail "$arch holder program built"
    run_windows_while_held "$dir" "$arch"
    expect_check_refusal "$arch program, vemradb.dat open in another Windows program" "$dir" 7 \
        "vemradb.dat is open in another program; close the client and run dbupgrade again."
    if (cd "$dir" && md5sum -c --quiet before.md5 >/dev/null 2>&1); then
        pass "$arch program, vemradb.dat open in another Windows program: both databases unchanged"
    else
        fail "$arch program, vemradb.dat open in another Windows program: a database changed"
    fi
    # The refused run's record held open by a reader: the next run goes
    # through, keeps that record after trying the rename again, and says so
    # in its log.
    run_windows_while_holding "$dir" "$arch" dbupgrade-result.json
    if [ "$(cat "$dir/status")" = 0 ] && grep -q '"exitStatus": 7,' "$dir/dbupgrade-result.json" &&
        grep -q '^dbupgrade: dbupgrade-result.json not written: cannot rename ' "$dir/dbupgrade.log" &&
        [ ! -e "$dir/dbupgrade-result.json.partial" ]; then
        pass "$arch run while a reader holds dbupgrade-result.json: exit status 0, the old record kept, said in the log"
    else
        fail "$arch run while a reader holds dbupgrade-result.json: exit status $(cat "$dir/status"), or the record or the log differ"
        grep -a 'result' "$dir/dbupgrade.log" | head -3
    fi
done

# The backup put back by --restore, and a restore refused while another
# Windows program holds the main database.
for arch in "${arches[@]}"; do
    dir=$scratch/$arch-restore
    client_dir "$dir" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$dir/"
    run_windows "$dir"
    (cd "$dir" && md5sum vemradb.dat VarUruzuvozi.dat >upgraded.md5)
    run_windows_while_held "$dir" "$arch" --restore
    if [ "$(cat "$dir/status")" = 7 ] && (cd "$dir" && md5sum -c --quiet upgraded.md5 >/dev/null 2>&1); then
        pass "$arch --restore, vemradb.dat open in another Windows program: exit status 7, nothing changed"
    else
        fail "$arch --restore, vemradb.dat open in another Windows program: exit status $(cat "$dir/status")"
        cat "$dir/err"
    fi
    run_windows "$dir" --restore
    if [ "$(cat "$dir/status")" = 0 ] && (cd "$dir" && md5sum -c --quiet before.md5 >/dev/null 2>&1) &&
        (cd "$dir"/dbupgrade-backup/*-before-restore && md5sum -c --quiet ../../upgraded.md5 >/dev/null 2>&1); then
        pass "$arch --restore: both databases back byte for byte, the upgraded pair in the before-restore folder"
    else
        fail "$arch --restore: exit status $(cat "$dir/status"), or the files differ"
        cat "$dir/err"
    fi
done

# A main database whose -wal holds committed rows that are in no other
# file, as a client that ended without closing leaves it: the process ends
# before the engine folds the -wal into the database.
wal_source='import os, sqlite3
connection = sqlite3.connect("vemradb.dat", isolation_level=None)
connection.execute("pragma journal_mode=wal")
connection.execute("pragma wal_autocheckpoint=0")
connection.execute("begin")
connection.execute("create table wal_only(n integer primary key, note text)")
connection.executemany("insert into wal_only(note) values (?)", [("row %d" % n,) for n in range(1, 21)])
connection.execute("commit")
os._exit(0)'

# wal_rows DIR FILE...: the rows of wal_only in DIR's vemradb.dat with the
# FILEs beside it, read from copies: the engine folds a -wal it finds into
# its database and removes it.
wal_rows() {
    local dir=$1 copy
    shift
    copy=$(mktemp -d "$scratch/rows.XXXXXX")
    (cd "$dir" && cp "$@" "$copy/") && sqlite3 "$copy/vemradb.dat" "select n, note from wal_only order by n" 2>&1
    rm -rf "$copy"
}

# dos_marks DIR FILE: the letters attrib shows for FILE in DIR.
dos_marks() {
    (cd "$1" && wine cmd /c attrib "$2" 2>/dev/null) | sed 's/ *[A-Z]:\\.*//' | tr -d ' \r'
}

# restore_leftovers DIR: the staged files and the restore record left in DIR.
restore_leftovers() {
    (cd "$1" && find . -maxdepth 1 \( -name '*.dbupgrade-restore' -o -name dbupgrade-restore.txt \) -printf '%f ')
}

# A backup that holds the main database's -wal put back with it, the
# database marked hidden before the restore. Wine keeps the hidden mark in
# the file's user.DOSATTRIB extended attribute: where the file system takes
# none, attrib shows no mark even before the restore, and there is nothing
# to check.
for arch in "${arches[@]}"; do
    dir=$scratch/$arch-restore-wal
    label="$arch --restore of a backup with vemradb.dat-wal"
    client_dir "$dir" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$dir/"
    (cd "$dir" && python3 -c "$wal_source")
    rows=$(wal_rows "$dir" vemradb.dat vemradb.dat-wal)
    if [ -s "$dir/vemradb.dat-wal" ] && [ "$(wc -l <<<"$rows")" = 20 ] && [ "$(tail -n 1 <<<"$rows")" = "20|row 20" ] &&
        ! wal_rows "$dir" vemradb.dat | grep -q '|row '; then
        pass "$label: the -wal holds 20 committed rows that vemradb.dat alone lacks"
    else
        fail "$label: no -wal with 20 committed rows of its own: $(ls "$dir"), rows: $(head -n 2 <<<"$rows")"
    fi
    (cd "$dir" && md5sum vemradb.dat vemradb.dat-wal VarUruzuvozi.dat >before.md5)
    run_windows "$dir"
    (cd "$dir" && for file in {vemradb,VarUruzuvozi}.dat{,-wal,-journal}; do [ ! -e "$file" ] || md5sum "$file"; done >upgraded.md5)
    if [ "$(cat "$dir/status")" = 0 ] && (cd "$dir"/dbupgrade-backup/2* && md5sum -c --quiet ../../before.md5 >/dev/null 2>&1); then
        pass "$label: the run's backup holds vemradb.dat, its -wal and VarUruzuvozi.dat as they were"
    else
        fail "$label: the run exited $(cat "$dir/status"), or its backup differs from the pair with its -wal"
        cat "$dir/err"
    fi
    (cd "$dir" && wine cmd /c attrib +h vemradb.dat >/dev/null 2>&1)
    marks=$(dos_marks "$dir" vemradb.dat)
    run_windows "$dir" --restore
    left=$(restore_leftovers "$dir")
    if [ "$(cat "$dir/status")" = 0 ] && (cd "$dir" && md5sum -c --quiet before.md5 >/dev/null 2>&1) && [ -z "$left" ]; then
        pass "$label: exit status 0, vemradb.dat, vemradb.dat-wal and VarUruzuvozi.dat back byte for byte, no staged file or restore record left"
    else
        fail "$label: exit status $(cat "$dir/status"), the files differ, or left: $left"
        cat "$dir/err"
    fi
    if [ "$(wal_rows "$dir" vemradb.dat vemradb.dat-wal)" = "$rows" ]; then
        pass "$label: the 20 rows committed in the -wal read from the restored pair"
    else
        fail "$label: the restored pair reads: $(wal_rows "$dir" vemradb.dat vemradb.dat-wal | head -n 2)"
    fi
    if (cd "$dir"/dbupgrade-backup/*-before-restore && md5sum -c --quiet ../../upgraded.md5 >/dev/null 2>&1); then
        pass "$label: the upgraded files in the before-restore folder"
    else
        fail "$label: the before-restore folder does not hold the upgraded files: $(ls "$dir"/dbupgrade-backup/*-before-restore)"
    fi
    if [[ $marks != *H* ]]; then
        pass "$label: the hidden mark not checked (Wine keeps no attributes on this file system)"
    elif [[ $(dos_marks "$dir" vemradb.dat) == *H* ]]; then
        pass "$label: vemradb.dat still hidden (attrib: $(dos_marks "$dir" vemradb.dat))"
    else
        fail "$label: vemradb.dat no longer hidden (attrib: $(dos_marks "$dir" vemradb.dat), before the restore: $marks)"
    fi
done

# A read-only main database, which Windows would not let the restore
# replace: refused by name before anything is made, with 5; with the mark
# cleared, the next --restore puts the pair back.
for arch in "${arches[@]}"; do
    dir=$scratch/$arch-restore-read-only
    label="$arch --restore, vemradb.dat marked read-only"
    client_dir "$dir" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$dir/"
    run_windows "$dir"
    (cd "$dir" && md5sum vemradb.dat VarUruzuvozi.dat >upgraded.md5 && wine cmd /c attrib +r vemradb.dat >/dev/null 2>&1)
    sets_before=$(ls "$dir/dbupgrade-backup")
    run_windows "$dir" --restore
    expected="vemradb.dat is marked read-only (attrib -r vemradb.dat clears that): nothing was changed."$'\r'
    left=$(restore_leftovers "$dir")
    if [ "$(cat "$dir/status")" = 5 ] && [ ! -s "$dir/out" ] && [ "$(cat "$dir/err")" = "$expected" ] &&
        (cd "$dir" && md5sum -c --quiet upgraded.md5 >/dev/null 2>&1) && [ -z "$left" ] &&
        [ "$(ls "$dir/dbupgrade-backup")" = "$sets_before" ]; then
        pass "$label: exit status 5 before anything is made, the pair unchanged, and: $(tr -d '\r' <"$dir/err")"
    else
        fail "$label: exit status $(cat "$dir/status"), expected 5 with nothing made and: $expected"
        cat "$dir/out" "$dir/err"
        ls "$dir" "$dir/dbupgrade-backup"
    fi
    (cd "$dir" && wine cmd /c attrib -r vemradb.dat >/dev/null 2>&1)
    run_windows "$dir" --restore
    left=$(restore_leftovers "$dir")
    if [ "$(cat "$dir/status")" = 0 ] && (cd "$dir" && md5sum -c --quiet before.md5 >/dev/null 2>&1) && [ -z "$left" ]; then
        pass "$label: with the mark cleared, --restore puts both databases back byte for byte"
    else
        fail "$label: with the mark cleared, --restore exit status $(cat "$dir/status"), the files differ, or left: $left"
        cat "$dir/err"
    fi
done

# --version of each program names its bitness.
for arch in "${arches[@]}"; do
    dir=$scratch/$arch-version
    mkdir -p "$dir" && cp "$dist/$arch/dbupgrade.exe" "$dir/"
    run_windows "$dir" --version
    bits=$([ "$arch" = x64 ] && echo 64 || echo 32)
    if [ "$(cat "$dir/status")" = 0 ] && [ "$(head -n 1 "$dir/out")" = "dbupgrade $(project_version) ($bits-bit)"$'\r' ]; then
        pass "$arch --version: $(head -n 1 "$dir/out" | tr -d '\r')"
    else
        fail "$arch --version: exit status $(cat "$dir/status"), first line: $(head -n 1 "$dir/out")"
    fi
done

# timed_start DIR LABEL STATUS START_OPTIONS...: the program in DIR started
# by cmd's start with START_OPTIONS and /wait, standard input NUL, as a
# batch file does; it must return STATUS without a key, well within the
# 15 s a double-clicked run waits after success.
timed_start() {
    local dir=$1 label=$2 expected=$3 started elapsed status
    shift 3
    started=$(date +%s.%N)
    (cd "$dir" && timeout 60 wine cmd /c start "" "$@" /wait dbupgrade.exe "<" NUL >/dev/null 2>&1 </dev/null)
    status=$?
    elapsed=$(echo "$(date +%s.%N) - $started" | bc)
    if [ "$status" = "$expected" ] && (($(echo "$elapsed < 12" | bc))); then
        pass "$label: exit status $status in $(printf '%.1f' "$elapsed") s, no key asked for"
    else
        fail "$label: exit status $status (expected $expected) after $(printf '%.1f' "$elapsed") s"
    fi
}

# start /wait and start /min give the program a console of its own; started
# so by a batch file it must never wait for a key, after a failure or after
# a run that went through.
for arch in "${arches[@]}"; do
    for form in wait min; do
        options=()
        [ "$form" = min ] && options=(/min)
        dir=$scratch/$arch-start-$form
        client_dir "$dir" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$dir/"
        # Its console may show nobody its lines (Wine without a display): the
        # log counts the writes lost.
        timed_start "$dir" "$arch start $form, a run that goes through" 0 "${options[@]}"
        if (cd "$dir" && ! md5sum -c --quiet before.md5 >/dev/null 2>&1) && grep -aq 'dbupgrade ended with exit status 0[:;]' "$dir/dbupgrade.log"; then
            pass "$arch start $form: the databases upgraded, the run logged"
        else
            fail "$arch start $form: the databases not upgraded, or no closing line with status 0 in the log"
        fi
        failing=$scratch/$arch-start-$form-failing
        mkdir -p "$failing" && cp "$dist/$arch/dbupgrade.exe" "$failing/"
        timed_start "$failing" "$arch start $form, a run that fails (no databases)" 6 "${options[@]}"
    done
done

# expect_directory_hint LABEL ARCH PROGRAM CLIENT_PATH HINT: PROGRAM (a
# Windows path) started from a directory without the databases names its
# own directory as CLIENT_PATH, and HINT as the command to change there.
expect_directory_hint() {
    local label=$1 arch=$2 program=$3 client_path=$4 hint=$5 elsewhere elsewhere_path
    elsewhere=$scratch/$arch-hint-elsewhere
    mkdir -p "$elsewhere"
    run_in "$elsewhere" wine "$program"
    elsewhere_path=$(winepath -w "$elsewhere" 2>/dev/null | sed 's/\\$//')
    expect_check_refusal "$label" "$elsewhere" 6 \
        "There is no vemradb.dat in the working directory $elsewhere_path; the tool's own directory $client_path holds one: run dbupgrade there ($hint)."
}

# The command to change to the client's directory works when typed: quoted
# for a name with "&", blanks and parentheses, a drive root with its
# backslash, and a name with "%" with a warning.
percent_warning="; the folder's name holds %, which the command prompt expands even between quotes: if that command fails, open the folder in Explorer and type cmd in its address bar"
for arch in "${arches[@]}"; do
    for name in "A & B ($arch) client" "50% off ($arch)"; do
        client=$scratch/$name
        client_dir "$client" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$client/"
        client_path=$(winepath -w "$client" 2>/dev/null | sed 's/\\$//')
        hint="cd /d \"$client_path\""
        [[ $name == *%* ]] && hint+=$percent_warning
        expect_directory_hint "$arch hint for a folder named $name" "$arch" \
            "$(winepath -w "$client/dbupgrade.exe" 2>/dev/null)" "$client_path" "$hint"
    done
    # A drive of its own whose root holds the client.
    root_dir=$scratch/$arch-drive-root
    letter=$([ "$arch" = x64 ] && echo r || echo s)
    client_dir "$root_dir" "$arch" && ln -sfn "$root_dir" "$WINEPREFIX/dosdevices/$letter:"
    drive=${letter^^}:\\
    expect_directory_hint "$arch hint for a client at a drive root" "$arch" "${drive}dbupgrade.exe" "$drive" \
        "cd /d $drive"
done

# A .partial set left with a copy marked read-only, which Windows removes
# only once the mark is cleared: the next run that goes well removes it.
for arch in "${arches[@]}"; do
    dir=$scratch/$arch-read-only-partial
    label="$arch run after a .partial set with a read-only copy"
    client_dir "$dir" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$dir/"
    run_windows "$dir"
    partial=$dir/dbupgrade-backup/2027-01-01_00-00-00.partial
    mkdir "$partial" && cp "$dir/vemradb.dat" "$partial/" && (cd "$partial" && wine cmd /c attrib +r vemradb.dat >/dev/null 2>&1)
    marks=$(dos_marks "$partial" vemradb.dat)
    run_windows "$dir"
    if [ "$(cat "$dir/status")" = 0 ] && [ ! -e "$partial" ]; then
        pass "$label: exit status 0, the set removed (attrib before: $marks)"
    else
        fail "$label: exit status $(cat "$dir/status"), the set $([ -e "$partial" ] && echo left || echo removed)"
        tail -n 3 "$dir/err"
    fi
done

# --restore started from C:\Windows\System32, which holds neither database
# nor backups: refused with 6 naming the client's directory, no log there.
system32=$WINEPREFIX/drive_c/windows/system32
for arch in "${arches[@]}"; do
    client=$scratch/$arch-restore-client
    client_dir "$client" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$client/"
    rm -f "$system32/dbupgrade.log"
    (cd "$system32" && timeout "$run_timeout" wine "$(winepath -w "$client/dbupgrade.exe" 2>/dev/null)" --restore \
        >"$scratch/restore-system32.out" 2>"$scratch/restore-system32.err" </dev/null)
    status=$?
    client_path=$(winepath -w "$client" 2>/dev/null | sed 's/\\$//')
    expected="There is neither vemradb.dat nor dbupgrade-backup in the working directory C:\\windows\\system32; the tool's own directory $client_path holds vemradb.dat: run dbupgrade --restore there (cd /d \"$client_path\")."$'\r'
    if [ "$status" = 6 ] && [ ! -s "$scratch/restore-system32.out" ] && [ "$(cat "$scratch/restore-system32.err")" = "$expected" ] &&
        [ ! -e "$system32/dbupgrade.log" ] && [ ! -e "$system32/dbupgrade-backup" ]; then
        pass "$arch --restore from system32: exit status 6, no log there, and: $(tr -d '\r' <"$scratch/restore-system32.err")"
    else
        fail "$arch --restore from system32: exit status $status, expected 6 and: $expected"
        cat "$scratch/restore-system32.out" "$scratch/restore-system32.err"
        ls "$system32" | grep -i dbupgrade
    fi
done

if (cd "$user_home" && timeout "$first_start_timeout" "${as_user[@]}" wine wineboot -i >"$scratch/wineboot-user.log" 2>&1); then
    pass "Wine prefix of the unprivileged user created"
else
    fail "Wine prefix of the unprivileged user"
    cat "$scratch/wineboot-user.log"
    finish
fi
for arch in "${arches[@]}"; do
    for case in "${read_only_cases[@]}"; do
        IFS='|' read -r target how what refusal <<<"$case"
        dir=$user_home/$arch-readonly-${what// /-}
        user_dir "$dir" "$arch"
        if [ "$how" = rights ]; then
            chown root:root "$dir/$target" && chmod 644 "$dir/$target"
        elif [ "$how" = attrib ]; then
            (cd "$dir" && "${as_user[@]}" wine cmd /c attrib +r "$target" >/dev/null 2>&1)
        else
            chmod a-w "$dir/$target"
        fi
        run_in "$dir" "${as_user[@]}" wine dbupgrade.exe
        directory_path=$(winepath -w "$dir" 2>/dev/null | sed 's/\\$//')
        expect_refusal "$arch program, $how $what" "$dir" "${refusal//@DIR@/"$directory_path"}"
        [ "$what" = directory ] && check_shared_log "$arch" "$dir" "$directory_path"
        chmod u+w "$dir"
    done
done

# Two Chinese folders whose names the Western code page shows alike
# ("x64-??"): the refused run in the read-only one goes to the shared log in
# %TEMP%, and --status takes that record for the run of that folder, not of
# the other.
for arch in "${arches[@]}"; do
    refused=$user_home/$arch-期货
    untouched=$user_home/$arch-客户
    label="$arch programs in two Chinese folders, cp1252"
    user_dir "$refused" "$arch" && user_dir "$untouched" "$arch" && chmod a-w "$refused"
    # shellcheck disable=SC2046 # the settings are words
    run_in "$refused" "${as_user[@]}" env $(locale_env cp1252) wine dbupgrade.exe
    refused_status=$(cat "$refused/status")
    for dir in "$refused" "$untouched"; do
        # shellcheck disable=SC2046
        run_in "$dir" "${as_user[@]}" env $(locale_env cp1252) wine dbupgrade.exe --status
    done
    if [ "$refused_status" = 5 ] &&
        tail -n 1 "$refused/out" | grep -q $'Temp\\\\dbupgrade.log (the run could not write dbupgrade.log here): last run .*, exit status 5\r$' &&
        ! grep -q 'Temp\\dbupgrade.log' "$untouched/out"; then
        pass "$label: --status reads the refused run from %TEMP% in its folder alone"
    else
        fail "$label: the run exited $refused_status; --status in its folder ends with: $(tail -n 1 "$refused/out"), in the other: $(tail -n 1 "$untouched/out")"
    fi
    chmod u+w "$refused"
done

# Below Program Files, in a folder the user may not write (root's), the
# refusal says to run as administrator; the 32-bit program finds the 64-bit
# Program Files as well under WOW64.
program_files=$user_home/wineprefix/drive_c/Program\ Files
for arch in "${arches[@]}"; do
    dir="$program_files/client $arch"
    client_dir "$dir" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$dir/" && chmod 755 "$dir" &&
        chown nobody:nogroup "$dir"/*.dat
    run_in "$dir" "${as_user[@]}" wine dbupgrade.exe
    expect_refusal "$arch program below Program Files, a folder of root's" "$dir" \
        "Cannot create the database journal in C:\\Program Files\\client $arch: Access denied.$administrator_hint"
done

# A restore in a folder the user cannot write: refused with 5 before a
# before-restore set is made, saying what to change, at each try.
for arch in "${arches[@]}"; do
    dir=$user_home/$arch-restore-read-only-folder
    label="$arch --restore in a folder that cannot be written"
    user_dir "$dir" "$arch"
    run_in "$dir" "${as_user[@]}" wine dbupgrade.exe
    (cd "$dir" && md5sum vemradb.dat VarUruzuvozi.dat >upgraded.md5)
    sets_before=$(ls "$dir/dbupgrade-backup")
    chmod a-w "$dir"
    directory_path=$(winepath -w "$dir" 2>/dev/null | sed 's/\\$//')
    expected="The restore cannot create files in $directory_path: Access denied. Give the user running dbupgrade the right to write there, then try again. Nothing was changed."$'\r'
    for try in 1 2; do
        run_in "$dir" "${as_user[@]}" wine dbupgrade.exe --restore
        if [ "$(cat "$dir/status")" = 5 ] && [ "$(tail -n 1 "$dir/err")" = "$expected" ] &&
            (cd "$dir" && md5sum -c --quiet upgraded.md5 >/dev/null 2>&1) && [ "$(ls "$dir/dbupgrade-backup")" = "$sets_before" ]; then
            pass "$label, try $try: exit status 5, no set made, and: $(tail -n 1 "$dir/err" | tr -d '\r')"
        else
            fail "$label, try $try: exit status $(cat "$dir/status"), expected 5 and: $expected"
            cat "$dir/err"
            ls "$dir/dbupgrade-backup"
        fi
    done
    chmod u+w "$dir"
done

# A rehearsal: --check binds the client's vemradb.dll by its full path from
# the client folder, ends with the exit status and headline of a real run on
# the same pair, and leaves the databases, the folder but its run log, and
# the user's %TEMP% as they were.
for arch in "${arches[@]}"; do
    dir=$scratch/$arch-rehearsal
    real=$scratch/$arch-rehearsal-real
    label="$arch --check on the samples"
    for client in "$dir" "$real"; do client_dir "$client" "$arch" && cp "${build_of[$arch]}/vemradb.dll" "$client/"; done
    entries_before=$(ls "$dir")
    run_windows "$dir" --check
    run_windows "$real"
    dll=$(winepath -w "$dir/vemradb.dll" 2>/dev/null)
    headline="Rehearsal done; nothing of the client's was changed: a real run would end with exit status $(cat "$real/status")."$'\r'
    left=$(find "$WINEPREFIX/drive_c/users" -maxdepth 6 -name 'dbupgrade-check-*')
    if [ "$(cat "$dir/status")" = "$(cat "$real/status")" ] && [ "$(tail -n 1 "$dir/err")" = "$headline" ] &&
        grep -qF -- "$(tail -n 1 "$real/err")" "$dir/err" && [ ! -s "$dir/out" ] &&
        (cd "$dir" && md5sum -c --quiet before.md5 >/dev/null 2>&1) &&
        [ "$(ls "$dir" | grep -v -x -e dbupgrade.log -e out -e err -e status)" = "$entries_before" ] &&
        grep -qiF -- "library loaded: $dll (" "$dir/dbupgrade.log" && [ -z "$left" ]; then
        pass "$label: exit status $(cat "$dir/status") as the real run's, the library bound from the client folder, nothing changed"
    else
        fail "$label: exit status $(cat "$dir/status"), the real run's $(cat "$real/status"); expected the headline: $headline"
        tail -n 5 "$dir/err"
        grep -a "library loaded" "$dir/dbupgrade.log"
        ls "$dir"
        echo "$left"
    fi
done

finish
