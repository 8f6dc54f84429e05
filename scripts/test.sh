#!/usr/bin/env bash
# Builds the tool and runs every test: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the Windows build
# under Wine against the Linux build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
for variant in plain sanitized; do
  build=build-test-$variant
  options=(-DCMAKE_BUILD_TYPE=Debug)
  [ "$variant" = sanitized ] && options+=(-DDBUPGRADE_SANITIZE=address,undefined)
  echo "== $variant build"
  cmake -S . -B "$build" -G Ninja "${options[@]}" >/dev/null
  cmake --build "$build" -j "$jobs"
  echo "== $variant tests"
  (cd "$build" && ctest -j "$jobs" --output-on-failure)
done

echo "== Windows build under Wine"
bash scripts/windows-test.sh
