#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the sample run need,
# when they are missing. Run as root on a fresh Debian machine.
set -euo pipefail

# strace: the tests check the order of the tool's flushes and renames in a
# trace of its calls.
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libsqlite3-dev sqlite3 strace "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
