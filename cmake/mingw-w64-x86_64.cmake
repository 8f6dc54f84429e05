# Cross-compiling for 64-bit Windows with MinGW-w64 (the posix thread model
# of Debian's g++-mingw-w64-x86-64-posix):
#   cmake --preset windows-x64   (CMakePresets.json)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_prefix x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
