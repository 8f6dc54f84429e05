#!/usr/bin/env bash
# Builds the tool and runs every test: once optimised, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the Windows build
# under Wine against the Linux build, then each fuzzer for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
# The tests' scratch databases go to memory where the machine has it: the
# engine's syncs to disk, not the tool, would otherwise take most of the time.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# The plain build is optimised, so that warnings that come only with the
# optimiser fail it as well (warnings are errors); the sanitized one is a
# debug build.
for variant in plain sanitized; do
  build=build-test-$variant
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$variant" = sanitized ] && options=(-DCMAKE_BUILD_TYPE=Debug -DDBUPGRADE_SANITIZE=address,undefined)
  echo "== $variant build"
  cmake -S . -B "$build" -G Ninja "${options[@]}" >/dev/null
  cmake --build "$build" -j "$jobs"
  echo "== $variant tests"
  (cd "$build" && ctest -j "$jobs" --output-on-failure)
done

echo "== Windows build under Wine"
bash scripts/windows-test.sh

echo "== Fuzzers, a short while each"
bash scripts/fuzz.sh 20
