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

# Floating point on SSE2, which every 32-bit Windows in use requires: doubles
# then round to 64 bits as on x86-64, where the x87 unit keeps 80 bits and so
# gives other results for some expressions; vector code may use SSE2 as well.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
