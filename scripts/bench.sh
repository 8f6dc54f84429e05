#!/usr/bin/env bash
# Benchmarks the whole upgrade at scale against the engine's own limit and
# prints the table of results (bench/RESULTS.md holds one); the plot is drawn
# in build-bench/runs/results.svg. Arguments: the sizes to generate, each
# ORDERSxCOMBINATIONS, or ORDERS alone for ORDERS/10 combinations, with
# ":grid" after it for the grid pair (default 100000x50 100000x500
# 1000000x50 1000000x500 100000x5000, about a quarter of an hour on the
# machine of bench/RESULTS.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDBUPGRADE_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
build-bench/bench_run tests/fixtures build-bench/runs "$@"
