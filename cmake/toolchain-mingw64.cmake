# Cross-building the Windows programs on Debian with mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# How the programs are linked (statically, with no time stamp) is said in CMakeLists.txt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORLIMBA_MINGW_PREFIX x86_64-w64-mingw32)
# The posix flavour of the compiler has std::thread and the rest of the C++ threads library.
set(CMAKE_C_COMPILER ${VORLIMBA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLIMBA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLIMBA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORLIMBA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
