# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, which has std::thread and C++23's <expected>).
#
#   cmake -S . -B build-windows \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DO2T_WINDOWS_DEPS=/var/cache/orvik2telmaro-win/<key>
#
# O2T_WINDOWS_DEPS is the prefix scripts/windows-deps prints: the static
# libcurl, libzip, libxml2 and zlib cross-built from Debian's sources.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(O2T_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${O2T_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${O2T_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${O2T_MINGW_TRIPLE}-windres)

# try_compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES O2T_WINDOWS_DEPS)
if(NOT O2T_WINDOWS_DEPS AND DEFINED ENV{O2T_WINDOWS_DEPS})
  set(O2T_WINDOWS_DEPS "$ENV{O2T_WINDOWS_DEPS}")
endif()

# Headers and libraries come only from the Windows sysroot and the deps
# prefix, never from the Linux host; programs run during the build do.
set(CMAKE_FIND_ROOT_PATH /usr/${O2T_MINGW_TRIPLE})
if(O2T_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH "${O2T_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest_discover_tests run the cross-built programs under wine.
find_program(O2T_WINE NAMES wine wine64)
if(O2T_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${O2T_WINE}")
endif()
