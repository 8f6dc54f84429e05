#!/usr/bin/env bash
# Benchmarks the whole upgrade at scale against the engine's own limit and
# prints the table of results (bench/RESULTS.md holds one). Arguments: the
# numbers of orders N to generate, each alone for both database pairs or as
# N:initial or N:grid for one (default 10000 100000 1000000:grid, some two
# hours on a machine like the one in bench/RESULTS.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDBUPGRADE_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
build-bench/bench_run tests/fixtures build-bench/runs "$@"
