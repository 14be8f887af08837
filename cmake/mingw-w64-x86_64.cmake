# Cross build for 64-bit Windows with Debian's MinGW-w64 (the -posix compilers, whose
# runtime has std::thread). Libraries are found only among those built for Windows,
# never among the host's. The one toolchain of every Windows build: the project's (the
# windows presets) and its libraries' (Highway, GoogleTest and Qt, built by
# scripts/windows/build-windows and build-windows-qt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)
set(PKG_CONFIG_EXECUTABLE ${mingw_triple}-pkg-config)

# CMAKE_FIND_ROOT_PATH, given on the command line (scripts/windows/build-windows), names the prefixes of the libraries
# built for Windows; the compilers' own sysroot is added to them.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The 64-bit Windows ABI keeps the stack aligned to 16 bytes only, and GCC still spills
# 32- and 64-byte vectors (AVX2, AVX-512) with aligned moves, which fault on such a
# stack; the assembler makes every aligned vector move an unaligned one, which costs
# nothing on aligned data.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# The C and C++ runtimes and winpthread linked in, so that each program is one .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
