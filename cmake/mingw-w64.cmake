# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build of the Windows executable with MinGW-w64 (Debian:
# g++-mingw-w64-x86-64-posix, libz-mingw-w64-dev). The packer runs on the
# build machine, so point CF_HOST_BUILD at a native build tree:
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DCF_HOST_BUILD=$PWD/build
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CF_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: std::thread and std::mutex, which the server uses.
set(CMAKE_C_COMPILER ${CF_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CF_MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${CF_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${CF_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CF_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no libstdc++, libgcc, winpthread or zlib DLLs.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
