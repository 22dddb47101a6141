# cmake -DBUILD=dir -DWORK=dir -DCPACK=cpack -P check_zip.cmake
#
# Makes the Windows zip from the build and checks that it holds exactly the
# DLL, the host program, the header and the README, side by side.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} --config ${BUILD}/CPackConfig.cmake -B ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (${status}):\n${out}\n${err}")
endif()
file(GLOB zips ${WORK}/*.zip)
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one zip in ${WORK}, found: ${zips}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zips} RESULT_VARIABLE status
                OUTPUT_VARIABLE listing)
string(REPLACE "\n" ";" entries "${listing}")
list(REMOVE_ITEM entries "")
list(SORT entries)
set(expected README.txt REVIRU32.DLL reviru.exe reviru32.h)
if(NOT status EQUAL 0 OR NOT entries STREQUAL expected)
  message(FATAL_ERROR "the zip holds: ${entries}\nexpected: ${expected}")
endif()
# The DLL in the zip is the one built.
file(ARCHIVE_EXTRACT INPUT ${zips} DESTINATION ${WORK}/unpacked)
file(SHA256 ${WORK}/unpacked/REVIRU32.DLL packed)
file(SHA256 ${BUILD}/bin/REVIRU32.DLL built)
if(NOT packed STREQUAL built)
  message(FATAL_ERROR "the zip's REVIRU32.DLL differs from the build's")
endif()
message(STATUS "zip ${zips}: ${entries}")
