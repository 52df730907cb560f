# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers.
#
# The posix thread model is required: the win32 model has no std::thread or
# std::mutex. Programs are linked statically, so they need no MinGW DLLs beside
# them and run as they are under Windows or Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PENDROK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PENDROK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PENDROK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PENDROK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PENDROK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")


# zlib from libz-mingw-w64-dev: its static library, like every other one.
set(ZLIB_USE_STATIC_LIBS ON)
