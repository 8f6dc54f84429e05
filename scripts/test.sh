#!/usr/bin/env bash
# Builds the tool and runs every test: once optimised, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the Windows build
# under Wine against the Linux build, then each fuzzer for a short while.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$root"
install_deps

prefer_memory_tmpdir
# The plain build is optimised, so that warnings that come only with the
# optimiser fail it as well (warnings are errors); the sanitized one is a
# debug build.
for variant in plain sanitized; do
  echo "== $variant build"
  build_preset "test-$variant"
  echo "== $variant tests"
  (cd "$(build_dir "test-$variant")" && ctest -j "$jobs" --output-on-failure)
done

echo "== Windows build under Wine"
bash scripts/windows-test.sh

echo "== Fuzzers, a short while each"
bash scripts/fuzz.sh 20
