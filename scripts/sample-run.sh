#!/usr/bin/env bash
# Builds the tool and upgrades sample databases of an old client version in a
# scratch directory, showing both versions before and after and what the tool
# printed (its console output is GBK; shown here as UTF-8).
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$root"
install_deps

build_preset sample >/dev/null
scratch=$(scratch_directory sample)
bash scripts/sample-databases.sh "$scratch"
cp "$(build_dir sample)"/{dbupgrade,libvemradb.so} "$scratch/"

# version FILE TABLE QUERY: the version the database stores, or "none yet"
# when it has no version table (the arbitrage database before its chain).
version() {
  local tables
  tables=$(sqlite3 "$1" "select count(*) from sqlite_master where type='table' and name='$2' collate nocase;")
  if [ "$tables" = 0 ]; then
    echo "none yet"
  else
    sqlite3 "$1" "$3" 2>&1
  fi
}

versions() {
  echo "  main database:      $(version "$scratch/vemradb.dat" verinfo 'select dbversion from verinfo;')"
  echo "  arbitrage database: $(version "$scratch/VarUruzuvozi.dat" verInfo 'select ver from verInfo where idx=0;')"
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
