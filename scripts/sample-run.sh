#!/usr/bin/env bash
# Builds the tool and upgrades sample databases of an old client version in a
# scratch directory, showing both versions before and after and what the tool
# printed: standard output and standard error as one stream, in the order it
# wrote them, converted from GBK to UTF-8. The scratch directory is removed
# on exit; with --keep it stays, to look at the databases, the run log and
# the backup.
#
#     bash scripts/sample-run.sh [--keep]
set -euo pipefail
source "$(dirname "$0")/common.sh"
keep=false
case "${1:-}" in
  "") ;;
  --keep) keep=true ;;
  *) echo "usage: sample-run.sh [--keep]" >&2; exit 2 ;;
esac
cd "$root"
install_deps

echo "Building dbupgrade and the stand-in library libvemradb.so in build-sample/"
if ! log=$(build_preset sample 2>&1); then
  echo "$log" >&2
  exit 1
fi
scratch=$(scratch_directory sample)
if $keep; then
  trap 'echo "Kept $scratch"' EXIT
else
  trap 'rm -rf "$scratch"' EXIT
fi
echo "Building the sample databases"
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

if $keep; then
  echo "Sample databases in $scratch"
else
  echo "Sample databases in $scratch (removed on exit; --keep keeps it)"
fi
echo "Versions before:"
versions
echo "Console output of dbupgrade (standard output and error as written):"
echo "----"
# The tool writes both streams unbuffered, so one pipe holds them in order.
set +e
(cd "$scratch" && ./dbupgrade </dev/null 2>&1) | iconv -f GBK -t UTF-8
statuses=("${PIPESTATUS[@]}")
set -e
echo
echo "----"
echo "dbupgrade exited with status ${statuses[0]}"
((statuses[1] == 0)) || echo "(iconv stopped at bytes that are not GBK: status ${statuses[1]})"
echo "Versions after:"
versions
exit "${statuses[0]}"
