#!/usr/bin/env bash
# Builds the 32-bit and the 64-bit Windows program (Release, without the
# tests and the benchmarks) and writes the folder a support engineer copies
# from: dist/dbupgrade-VERSION-windows/ with x86/dbupgrade.exe,
# x64/dbupgrade.exe, both stripped of their debug sections, and README.txt,
# the guide in GBK with CR LF line ends. No vemradb.dll goes into it: the
# stand-in library stays in the build folders. Prints the folder's path.
# Installs MinGW-w64 when missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix)
command -v npm >/dev/null || packages+=(npm)
bash "$root/scripts/install-deps.sh" "${packages[@]}" >&2

# build_program BUILD_DIR TOOLCHAIN: configures and builds dbupgrade.exe.
build_program() {
    cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2" -DDBUPGRADE_TESTS=OFF -DDBUPGRADE_BENCH=OFF >/dev/null
    cmake --build "$1" --target dbupgrade >&2
}
build_program "$root/build-windows" mingw-w64-x86_64.cmake
build_program "$root/build-windows-x86" mingw-w64-i686.cmake

# The version is the CMake project's.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build-windows/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in build-windows/CMakeCache.txt" >&2; exit 1; }
dist=$root/dist/dbupgrade-$version-windows
rm -rf "$dist"
mkdir -p "$dist/x86" "$dist/x64"
x86_64-w64-mingw32-strip --strip-debug -o "$dist/x64/dbupgrade.exe" "$root/build-windows/dbupgrade.exe"
i686-w64-mingw32-strip --strip-debug -o "$dist/x86/dbupgrade.exe" "$root/build-windows-x86/dbupgrade.exe"
sed "s/@VERSION@/$version/" "$root/scripts/windows-release-README.txt" | iconv -f UTF-8 -t GBK |
    perl -pe 's/\n/\r\n/' >"$dist/README.txt"
echo "$dist"
