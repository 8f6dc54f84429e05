# Cross-compiling for 32-bit Windows with MinGW-w64 (the posix thread model
# of Debian's g++-mingw-w64-i686-posix):
#   cmake --preset windows-x86   (CMakePresets.json)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(mingw_prefix i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# Double arithmetic in SSE2 registers, as on x86-64, not in the x87 unit's
# 80-bit ones: the sums the tool computes come out bit for bit as in the
# 64-bit program.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
