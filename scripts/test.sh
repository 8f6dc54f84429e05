#!/usr/bin/env bash
# Builds the tool and runs every test in four parts: the optimised build and
# its tests, the build under AddressSanitizer and UndefinedBehaviorSanitizer
# and its tests, the Windows build under Wine against the Linux build
# (scripts/windows-test.sh), then each fuzzer for a short while
# (scripts/fuzz.sh). Each part's output goes to its log (build-test-plain/
# test.log, build-test-sanitized/test.log, build-windows-x64/
# windows-test.log, build-fuzz/test.log); the terminal gets one line per
# part with its count, and, when the part fails, what failed: the failing
# tests' output, the failed checks or the end of the log. A failed part does
# not stop the later ones. Ends with the count over every part, "N passed, N
# failed", and a nonzero status on any failure.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$root"
install_deps

prefer_memory_tmpdir
total_passed=0
total_failed=0
# Lines of a failure's details shown on the terminal; the log has them all.
detail_lines=60

# report PASSED FAILED STARTED: ends the part's line with its count and time,
# and adds the count to the total.
report() {
    local seconds=$((SECONDS - $3))
    echo "$1 passed, $2 failed ($((seconds / 60)) min $((seconds % 60)) s)"
    total_passed=$((total_passed + $1))
    total_failed=$((total_failed + $2))
}

# build_failure LOG: where the build's log shows its first failed command,
# from there to where the build stopped, else its end.
build_failure() {
    if grep -q '^FAILED: ' "$1"; then
        awk -v limit="$detail_lines" '
            /^FAILED: / { failed = 1 }
            failed && ++shown <= limit { print }
            /^ninja: build stopped/ { failed = 0 }
        ' "$1"
    else
        tail -n "$detail_lines" "$1"
    fi
}

# failed_tests LOG: the output of each test that did not pass in ctest's
# LOG, cut short where long, and ctest's list of them.
failed_tests() {
    awk -v limit="$detail_lines" '
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: |^ +Start +[0-9]+: |tests passed, [0-9]+ tests? failed out of/ {
            if (shown > limit) print "  ... " shown - limit " lines more"
            failing = /\/[0-9]+ Test +#/ && !/ Passed +[0-9.]+ sec$/
            shown = 0
            # ctest pads the name with dots to the longest name of all.
            sub(/ \.\.\.\.+/, " ...")
        }
        /tests passed, [0-9]+ tests? failed out of/ { summary = 1 }
        summary && !/^Total Test time/ && !/^$/ { print; next }
        failing && ++shown <= limit { print }
    ' "$1"
}

# ctest_part VARIANT: builds the test preset of VARIANT and runs its tests.
ctest_part() {
    local variant=$1 dir log counts started=$SECONDS
    dir=$(build_dir "test-$variant")
    log=$dir/test.log
    mkdir -p "$dir"
    printf '%s tests: ' "$variant"
    if ! build_preset "test-$variant" >"$log" 2>&1; then
        report 0 1 "$started"
        echo "  the $variant build failed (whole log: ${log#"$root"/}):"
        build_failure "$log" | sed 's/^/  /'
        return
    fi
    local status=0
    (cd "$dir" && ctest -j "$jobs" --output-on-failure --no-tests=error) >>"$log" 2>&1 || status=$?
    counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" | tail -n 1)
    local failed=${counts% *} total=${counts#* }
    if [ -z "$counts" ]; then
        report 0 1 "$started"
        echo "  ctest exited $status without its count (whole log: ${log#"$root"/}):"
        tail -n "$detail_lines" "$log" | sed 's/^/  /'
        return
    fi
    # A ctest that fails with every test passed still fails the part.
    ((status == 0 || failed > 0)) || failed=1
    report $((total - failed)) "$failed" "$started"
    if ((failed > 0)); then
        echo "  failed (whole log: ${log#"$root"/}):"
        failed_tests "$log" | sed 's/^/  /'
    fi
}

# failed_checks LOG: where a build failed in a checking script's LOG, that;
# each FAIL line with what the script printed after it, cut short where long;
# the end of the log when it has no FAIL line.
failed_checks() {
    if grep -q '^FAILED: ' "$1"; then build_failure "$1"; fi
    if grep -q '^FAIL ' "$1"; then
        awk -v limit="$detail_lines" '
            /^(PASS|FAIL) |^[0-9]+ passed, [0-9]+ failed$/ {
                if (shown > limit) print "  ... " shown - limit " lines more"
                failing = /^FAIL /
                shown = 0
            }
            failing && ++shown <= limit { print }
        ' "$1"
    else
        tail -n "$detail_lines" "$1"
    fi
}

# checks_part NAME LOG SCRIPT [ARGUMENT...]: runs a script that counts its
# checks with PASS and FAIL lines and ends with "N passed, N failed".
checks_part() {
    local name=$1 log=$2 counts status=0 started=$SECONDS
    shift 2
    mkdir -p "$(dirname "$log")"
    printf '%s: ' "$name"
    bash "$@" >"$log" 2>&1 || status=$?
    counts=$(sed -n 's/^\([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$log" | tail -n 1)
    local passed=${counts% *} failed=${counts#* }
    if [ -z "$counts" ]; then
        passed=0 failed=1
    elif ((status != 0 && failed == 0)); then
        failed=1
    fi
    report "$passed" "$failed" "$started"
    if [ -z "$counts" ]; then
        echo "  ended with exit status $status without its count (whole log: ${log#"$root"/}):"
        tail -n "$detail_lines" "$log" | sed 's/^/  /'
    elif ((failed > 0)); then
        echo "  failed, exit status $status (whole log: ${log#"$root"/}):"
        failed_checks "$log" | sed 's/^/  /'
    fi
}

# The plain build is optimised, so that warnings that come only with the
# optimiser fail it as well (warnings are errors); the sanitized one is a
# debug build.
ctest_part plain
ctest_part sanitized
checks_part "Windows tests under Wine" "$(build_dir windows-x64)/windows-test.log" scripts/windows-test.sh
checks_part "fuzzers (20 s each)" "$(build_dir fuzz)/test.log" scripts/fuzz.sh 20

echo "$total_passed passed, $total_failed failed"
exit $((total_failed > 0))
