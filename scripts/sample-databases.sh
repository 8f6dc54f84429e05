#!/usr/bin/env bash
# Builds the two sample databases of an old client version in the directory
# given (made when missing), in place of any there: vemradb.dat from
# tests/fixtures/main_v30.sql and VarUruzuvozi.dat from
# tests/fixtures/arbitrage_initial.sql, texts stored as GBK as the client
# stores them. Stops at the first statement the engine refuses. The tests
# build the same pair in-process (BuildSampleDatabases in
# tests/support/sample_databases.h).
set -euo pipefail
directory=${1:?usage: sample-databases.sh DIRECTORY}
fixtures=$(cd "$(dirname "$0")/../tests/fixtures" && pwd)

mkdir -p "$directory"
build() {
  rm -f "$directory/$1"
  iconv -f UTF-8 -t GBK "$fixtures/$2.sql" | sqlite3 -bail "$directory/$1"
}
build vemradb.dat main_v30
build VarUruzuvozi.dat arbitrage_initial
