#!/usr/bin/env bash
# Builds the two sample databases of an old client version in the directory
# given (made when missing), in place of any there: vemradb.dat from
# tests/fixtures/main_v30.sql and VarUruzuvozi.dat from
# tests/fixtures/arbitrage_initial.sql, texts stored as GBK as the client
# stores them. Stops at the first statement the engine refuses. The pair is
# built by the program sample_databases of the sample build, with the
# builder that the tests and the benchmark's generator use.
set -euo pipefail
directory=${1:?usage: sample-databases.sh DIRECTORY}
source "$(dirname "$0")/common.sh"

# The build's output only when it fails: callers print what they build.
if ! log=$(build_preset sample --target sample_databases 2>&1); then
  echo "$log" >&2
  exit 1
fi
"$(build_dir sample)/sample_databases" "$directory"
