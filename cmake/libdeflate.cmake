# libdeflate, the one-call inflater of the decoders and the one-call deflater
# of the encoders, at one version on both builds: natively the system's
# (Debian's libdeflate-dev), for the DLL built here, statically, from the same
# version's Debian source package, which scripts/fetch-libdeflate-source.sh
# downloads (scripts/setup.sh runs it). Its zlib-format decompression and
# compression sources go in: the DLL needs nothing else of it. A copy of its
# own (REVIRU_LIBDEFLATE_PRIVATE) lets the module give libdeflate its heap.
set(REVIRU_LIBDEFLATE_VERSION 1.14)

if(NOT CMAKE_CROSSCOMPILING)
  find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h)
  find_library(LIBDEFLATE_LIBRARY deflate)
  if(NOT LIBDEFLATE_INCLUDE_DIR OR NOT LIBDEFLATE_LIBRARY)
    message(FATAL_ERROR "libdeflate not found: run scripts/setup.sh (Debian package libdeflate-dev)")
  endif()
  file(STRINGS ${LIBDEFLATE_INCLUDE_DIR}/libdeflate.h version_line
       REGEX "define LIBDEFLATE_VERSION_STRING")
  if(NOT version_line MATCHES "\"${REVIRU_LIBDEFLATE_VERSION}\"")
    message(FATAL_ERROR "libdeflate ${REVIRU_LIBDEFLATE_VERSION} expected, found: ${version_line}")
  endif()
  set(REVIRU_LIBDEFLATE_PRIVATE OFF)
  add_library(reviru_libdeflate UNKNOWN IMPORTED)
  set_target_properties(reviru_libdeflate PROPERTIES
      IMPORTED_LOCATION ${LIBDEFLATE_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${LIBDEFLATE_INCLUDE_DIR})
  return()
endif()

set(REVIRU_LIBDEFLATE_SOURCE
    ${CMAKE_SOURCE_DIR}/build/downloads/libdeflate_${REVIRU_LIBDEFLATE_VERSION}.orig.tar.gz
    CACHE FILEPATH "libdeflate's source tarball, from its Debian source package")
set(libdeflate_sha256 89e7df898c37c3427b0f39aadcf733731321a278771d20fc553f92da8d4808ac)
if(NOT EXISTS ${REVIRU_LIBDEFLATE_SOURCE})
  message(FATAL_ERROR "${REVIRU_LIBDEFLATE_SOURCE} is missing: run scripts/setup.sh "
                      "(or scripts/fetch-libdeflate-source.sh)")
endif()
file(SHA256 ${REVIRU_LIBDEFLATE_SOURCE} source_sha256)
if(NOT source_sha256 STREQUAL libdeflate_sha256)
  message(FATAL_ERROR "${REVIRU_LIBDEFLATE_SOURCE} is not libdeflate ${REVIRU_LIBDEFLATE_VERSION}")
endif()

set(libdeflate_root ${CMAKE_BINARY_DIR}/_deps/libdeflate-${REVIRU_LIBDEFLATE_VERSION})
if(NOT EXISTS ${libdeflate_root}/libdeflate.h)
  file(ARCHIVE_EXTRACT INPUT ${REVIRU_LIBDEFLATE_SOURCE} DESTINATION ${CMAKE_BINARY_DIR}/_deps)
endif()
# Debian's one patch of this version changes ARM code only.
add_library(reviru_libdeflate STATIC
    ${libdeflate_root}/lib/adler32.c
    ${libdeflate_root}/lib/deflate_compress.c
    ${libdeflate_root}/lib/deflate_decompress.c
    ${libdeflate_root}/lib/utils.c
    ${libdeflate_root}/lib/x86/cpu_features.c
    ${libdeflate_root}/lib/zlib_compress.c
    ${libdeflate_root}/lib/zlib_decompress.c)
set(REVIRU_LIBDEFLATE_PRIVATE ON)
target_include_directories(reviru_libdeflate SYSTEM PUBLIC ${libdeflate_root})
target_include_directories(reviru_libdeflate PRIVATE ${libdeflate_root}/lib)
set_target_properties(reviru_libdeflate PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF
                      POSITION_INDEPENDENT_CODE OFF)
# Its own build's flags: the vector loops are chosen at run time.
target_compile_options(reviru_libdeflate PRIVATE -O2 -fomit-frame-pointer -w)
target_compile_definitions(reviru_libdeflate PRIVATE _ANSI_SOURCE)
