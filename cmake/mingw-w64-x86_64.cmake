# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain:
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DQUINTET_TESTS=OFF -DQUINTET_TOOLS=OFF
# The engine links with -static (QUINTET_STATIC), so the .exe needs no libstdc++,
# libgcc or winpthread DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUINTET_MINGW_PREFIX x86_64-w64-mingw32)

# Debian ships the compiler in a posix and a win32 thread flavour; either works,
# the engine starts no threads.
find_program(QUINTET_MINGW_CXX NAMES
  ${QUINTET_MINGW_PREFIX}-g++-posix ${QUINTET_MINGW_PREFIX}-g++-win32 ${QUINTET_MINGW_PREFIX}-g++
  REQUIRED)
find_program(QUINTET_MINGW_WINDRES NAMES ${QUINTET_MINGW_PREFIX}-windres)

set(CMAKE_CXX_COMPILER ${QUINTET_MINGW_CXX})
if(QUINTET_MINGW_WINDRES)
  set(CMAKE_RC_COMPILER ${QUINTET_MINGW_WINDRES})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${QUINTET_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
