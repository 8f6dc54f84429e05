#!/usr/bin/env bash
# Benchmarks the whole upgrade at scale against the engine's own limit and
# prints the table of results (bench/RESULTS.md holds one); the plot is drawn
# in build-bench/runs/results.svg. Arguments: the sizes to generate, each
# ORDERSxCOMBINATIONS, or ORDERS alone for ORDERS/10 combinations, with
# ":grid" after it for the grid pair (default 100000x50 100000x500
# 1000000x50 1000000x500 100000x5000, about a quarter of an hour on the
# machine of bench/RESULTS.md). With --rehearsal [SIZE] first: dbupgrade
# --check beside a real run on the pair of that size (default 1000000x500).
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$root"
install_deps

build_preset bench >/dev/null
build=$(build_dir bench)
if [[ "${1:-}" == --rehearsal ]]; then
  shift
  exec "$build/bench_rehearsal" tests/fixtures "$build/rehearsal" "$@"
fi
"$build/bench_run" tests/fixtures "$build/runs" "$@"
