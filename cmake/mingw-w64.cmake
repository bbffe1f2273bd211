# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (POSIX threads
# variant, which std::thread and friends need). Libraries are looked up only
# in MILMM_WIN64_PREFIX, the tree scripts/windows-deps builds, never in the
# build machine's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

if(NOT MILMM_WIN64_PREFIX)
  set(MILMM_WIN64_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/win64-deps/prefix")
endif()
get_filename_component(MILMM_WIN64_PREFIX "${MILMM_WIN64_PREFIX}" ABSOLUTE)
set(MILMM_WIN64_PREFIX "${MILMM_WIN64_PREFIX}" CACHE PATH "Windows libraries (scripts/windows-deps)")

set(CMAKE_FIND_ROOT_PATH /usr/${triple} "${MILMM_WIN64_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the prefix's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${MILMM_WIN64_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Tests run under Wine, with the prefix's DLLs and Tcl/Tk scripts (Z: is
# Wine's drive for /).
set(CMAKE_CROSSCOMPILING_EMULATOR env "WINEPATH=Z:${MILMM_WIN64_PREFIX}/bin"
    "TCL_LIBRARY=Z:${MILMM_WIN64_PREFIX}/lib/tcl8.6" wine)

# One self-contained exe: libstdc++, libgcc and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# gtest_discover_tests lists a test program's cases when ctest runs rather
# than after linking, so building needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
