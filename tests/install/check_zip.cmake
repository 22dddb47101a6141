# cmake -DBUILD=dir -DWORK=dir -DCPACK=cpack -DOBJDUMP=objdump -DWINE=wine-run.sh
#       -DSAMPLE=file.png -DPNGCHECK=pngcheck -DCOMPARE=compare -P check_zip.cmake
#
# Makes the Windows zip from the build and checks that it holds exactly the
# DLL, the host program, the header, the README and the licence of the
# decompressor the DLL carries, side by side; that the DLL and the program
# carry no debug sections but name the debug files beside the build, which
# hold them; that the DLL stays under 400 KB; and
# that the unpacked program converts SAMPLE to BMP and back under Wine with
# the unpacked DLL, as pngcheck and ImageMagick see it.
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
set(expected LICENSE-libdeflate.txt README.txt REVIRU32.DLL reviru.exe reviru32.h)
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

set(kLargestDll 409600)  # 400 KB
file(SIZE ${WORK}/unpacked/REVIRU32.DLL dllSize)
file(SIZE ${WORK}/unpacked/reviru.exe hostSize)
if(NOT dllSize LESS kLargestDll)
  message(FATAL_ERROR "the zip's REVIRU32.DLL has ${dllSize} bytes, not under ${kLargestDll}")
endif()

# The sections of a shipped file: none for debugging, and the link to the
# debug file of the same name plus ".debug" in the build, which holds them.
function(check_sections name)
  execute_process(COMMAND ${OBJDUMP} -h ${WORK}/unpacked/${name} OUTPUT_VARIABLE shipped
                  RESULT_VARIABLE failed)
  execute_process(COMMAND ${OBJDUMP} -h ${BUILD}/bin/${name}.debug OUTPUT_VARIABLE debug
                  RESULT_VARIABLE debugFailed)
  if(failed OR debugFailed)
    message(FATAL_ERROR "objdump cannot read ${name} or ${BUILD}/bin/${name}.debug")
  endif()
  string(REGEX MATCHALL " \\.debug_[a-z_]+ " debugSections "${shipped}")
  if(debugSections)
    message(FATAL_ERROR "the zip's ${name} carries debug sections:${debugSections}")
  endif()
  if(NOT shipped MATCHES " \\.gnu_debuglink ")
    message(FATAL_ERROR "the zip's ${name} has no .gnu_debuglink section")
  endif()
  execute_process(COMMAND ${OBJDUMP} -s -j .gnu_debuglink ${WORK}/unpacked/${name}
                  OUTPUT_VARIABLE link)
  string(HEX "${name}.debug" wanted)
  string(REGEX MATCHALL "\n [0-9a-f]+ (([0-9a-f]+ ?)+)" rows "${link}")
  string(REGEX REPLACE "\n [0-9a-f]+ |[ ;]" "" linked "${rows}")
  if(NOT linked MATCHES "^${wanted}00")
    message(FATAL_ERROR "the zip's ${name} does not name ${name}.debug:\n${link}")
  endif()
  if(NOT debug MATCHES " \\.debug_info ")
    message(FATAL_ERROR "${BUILD}/bin/${name}.debug holds no .debug_info")
  endif()
endfunction()
check_sections(REVIRU32.DLL)
check_sections(reviru.exe)

# The unpacked program and DLL, from a folder of their own, convert a file
# to BMP and back to the same pixels.
set(run ${WORK}/run)
file(MAKE_DIRECTORY ${run})
foreach(step "decode;${SAMPLE};${run}/sample.bmp" "encode;${run}/sample.bmp;${run}/back.png")
  execute_process(COMMAND ${WINE} ${WORK}/unpacked/reviru.exe -q ${step} WORKING_DIRECTORY ${run}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the unpacked reviru.exe failed (${status}) on ${step}:\n${out}${err}")
  endif()
endforeach()
execute_process(COMMAND ${PNGCHECK} -q ${run}/back.png RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pngcheck refuses the round trip's PNG: ${out}")
endif()
execute_process(COMMAND ${COMPARE} -metric AE ${SAMPLE} ${run}/back.png null:
                RESULT_VARIABLE status ERROR_VARIABLE differing)
if(NOT status EQUAL 0 OR NOT differing STREQUAL "0")
  message(FATAL_ERROR "the round trip changed pixels (${differing} differ)")
endif()
message(STATUS "zip ${zips}: ${entries}; REVIRU32.DLL ${dllSize} bytes, reviru.exe ${hostSize}")
