# Cross-build for 32-bit Windows with Debian's mingw-w64; tests run under Wine.
# The posix thread model compiles everything: GoogleTest needs std::mutex.
# Its run-time (winpthreads) imports functions that Windows XP lacks, such as
# GetTickCount64, so the shipped programs link the run-time libraries of the
# win32 thread model instead, from the folder below (see CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
execute_process(COMMAND i686-w64-mingw32-gcc-win32 -print-libgcc-file-name
                OUTPUT_VARIABLE REVIRU_WIN32_THREADS_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(REVIRU_WIN32_THREADS_RUNTIME "${REVIRU_WIN32_THREADS_LIBGCC}" DIRECTORY)

# No -msse2: the DLL and the programs run on any i686. The codecs' SSE2 loops
# are compiled for SSE2 function by function and chosen at run time
# (platform/cpu.h).
