#!/usr/bin/env bash
# Builds the tool and upgrades sample databases of an old client version in a
# scratch directory, showing both versions before and after and what the tool
# printed (its console output is GBK; shown here as UTF-8).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build-sample -G Ninja -DCMAKE_BUILD_TYPE=Release -DDBUPGRADE_TESTS=OFF >/dev/null
cmake --build build-sample -j "$(nproc)" >/dev/null

scratch=$(mktemp -d /tmp/dbupgrade-sample.XXXXXX)
iconv -f UTF-8 -t GBK tests/fixtures/main_v30.sql | sqlite3 "$scratch/vemradb.dat"
iconv -f UTF-8 -t GBK tests/fixtures/arbitrage_initial.sql | sqlite3 "$scratch/VarUruzuvozi.dat"
cp build-sample/dbupgrade build-sample/libvemradb.so "$scratch/"

versions() {
  echo "  main database:      $(sqlite3 "$scratch/vemradb.dat" 'select dbversion from verinfo;' 2>&1)"
  echo "  arbitrage database: $(sqlite3 "$scratch/VarUruzuvozi.dat" 'select ver from verInfo where idx=0;' 2>&1)"
}

echo "Sample databases in $scratch"
echo "Versions before:"
versions
echo "Console output of dbupgrade:"
echo "----"
(cd "$scratch" && ./dbupgrade </dev/null) | iconv -f GBK -t UTF-8
echo
echo "----"
echo "Versions after:"
versions
