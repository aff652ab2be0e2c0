# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model: GoogleTest needs
# std::mutex), tests run through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAPEFRONT_MINGW_ROOT /usr/x86_64-w64-mingw32)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH ${TAPEFRONT_MINGW_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config files must not reach the Windows link line.
set(ENV{PKG_CONFIG_LIBDIR} ${TAPEFRONT_MINGW_ROOT}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Static: wine finds no libstdc++ or libgcc DLL next to the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run under wine in a prefix of the build's own, quiet, without X, with glyphs shown.
find_program(TAPEFRONT_WINE wine REQUIRED)
set(TAPEFRONT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(TAPEFRONT_WINE_ENVIRONMENT
    -u DISPLAY WINEPREFIX=${TAPEFRONT_WINE_PREFIX} WINEDEBUG=-all WINEARCH=win64
    WINEDLLOVERRIDES=mscoree,mshtml= LANG=C.UTF-8)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${TAPEFRONT_WINE_ENVIRONMENT} ${TAPEFRONT_WINE})
