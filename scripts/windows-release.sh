#!/usr/bin/env bash
# Builds the 32-bit and the 64-bit Windows program (Release, without the
# tests and the benchmarks) and writes the folder a support engineer copies
# from: dist/dbupgrade-VERSION-windows/ with x86/dbupgrade.exe,
# x64/dbupgrade.exe, both fully stripped (no symbol table, no debug
# sections), and README.txt, the guide in GBK with CR LF line ends. No
# vemradb.dll goes into it: the stand-in library stays in the build folders.
# Prints the folder's path.
# Installs MinGW-w64 when missing.
set -euo pipefail
source "$(dirname "$0")/common.sh"
install_deps "${windows_packages[@]}" >&2

declare -A strip_of=([x64]=x86_64-w64-mingw32-strip [x86]=i686-w64-mingw32-strip)
for arch in x64 x86; do build_preset "windows-$arch" --target dbupgrade >&2; done

# The version is the CMake project's.
cache=$(build_dir windows-x64)/CMakeCache.txt
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")
[ -n "$version" ] || { echo "no project version in $cache" >&2; exit 1; }
dist=$root/dist/dbupgrade-$version-windows
rm -rf "$dist"
for arch in x64 x86; do
    mkdir -p "$dist/$arch"
    "${strip_of[$arch]}" --strip-all -o "$dist/$arch/dbupgrade.exe" "$(build_dir "windows-$arch")/dbupgrade.exe"
done
sed "s/@VERSION@/$version/" "$root/scripts/windows-release-README.txt" | iconv -f UTF-8 -t GBK |
    perl -pe 's/\n/\r\n/' >"$dist/README.txt"
echo "$dist"
