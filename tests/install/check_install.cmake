# cmake -DBUILD=dir -DWORK=dir -DCONSUMER=dir -DCC=compiler -DLIBDIR=lib -P check_install.cmake
#
# Installs the build to a fresh prefix, builds the small host in CONSUMER
# twice against it (through find_package and through pkg-config), and runs
# both: each must save a PNG through the installed module, not interlaced
# without a profile and interlaced once RUZEDA.INI beside the installed
# library asks for it.
cmake_minimum_required(VERSION 3.25)
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
foreach(expected include/reviru32.h ${LIBDIR}/libreviru32.so ${LIBDIR}/pkgconfig/reviru32.pc
                 ${LIBDIR}/cmake/reviru32/reviru32Config.cmake
                 ${LIBDIR}/cmake/reviru32/reviru32Targets.cmake)
  if(NOT expected IN_LIST installed)
    message(FATAL_ERROR "not installed: ${expected}; installed: ${installed}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/consumer -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_C_COMPILER=${CC})
run(${CMAKE_COMMAND} --build ${WORK}/consumer)

set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(pkg-config --cflags --libs reviru32)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CC} ${CONSUMER}/consumer.c ${flags} -o ${WORK}/consumer-pkg-config)

# Without a profile the module saves as its default, not interlaced.
run(${WORK}/consumer/consumer ${WORK}/plain.png)
if(NOT out STREQUAL "interlace 0\n")
  message(FATAL_ERROR "find_package host without a profile: ${out}")
endif()
file(WRITE ${prefix}/${LIBDIR}/RUZEDA.INI "[PNG]\nQUALITY=0\nINTERLACE=1\n")
run(${WORK}/consumer/consumer ${WORK}/interlaced.png)
if(NOT out STREQUAL "interlace 1\n")
  message(FATAL_ERROR "find_package host with INTERLACE=1 beside the library: ${out}")
endif()
set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
run(${WORK}/consumer-pkg-config ${WORK}/pkg-config.png)
if(NOT out STREQUAL "interlace 1\n")
  message(FATAL_ERROR "pkg-config host with INTERLACE=1 beside the library: ${out}")
endif()
