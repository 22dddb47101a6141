# Checks the resources of REVIRU32.DLL with wrestool (icoutils): dialog 8001
# and the string blocks of 82 (block 6) and 8051..8054 (block 504), all in
# language 1028 and nothing else; the strings and the caption as UTF-16.
execute_process(COMMAND ${WRESTOOL} -l ${DLL} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "wrestool failed on ${DLL}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" lines "${listing}")
set(expected
    "--type=5 --name=8001 --language=1028"
    "--type=6 --name=6 --language=1028"
    "--type=6 --name=504 --language=1028")
set(found "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^--type=[0-9]+ --name=[0-9]+ --language=[0-9]+" resource "${line}")
  list(APPEND found "${resource}")
endforeach()
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "REVIRU32.DLL resources are\n${listing}\nnot\n${expected}")
endif()

# The text of a resource, in hexadecimal; UTF-16 "PNG" is 50004e004700.
function(expect_text type name text)
  execute_process(COMMAND ${WRESTOOL} -x --raw --type=${type} --name=${name} --language=1028
                          ${DLL} OUTPUT_FILE ${WORK}/resource.bin RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "wrestool cannot extract type ${type} name ${name}")
  endif()
  file(READ ${WORK}/resource.bin bytes HEX)
  string(HEX "${text}" ascii)
  string(REGEX REPLACE "(..)" "\\100" utf16 "${ascii}")
  if(NOT bytes MATCHES "${utf16}")
    message(FATAL_ERROR "resource ${type}/${name} lacks \"${text}\"")
  endif()
endfunction()

expect_text(5 8001 "Dialog")
expect_text(5 8001 "Compression Quality")
expect_text(5 8001 "MS Sans Serif")
expect_text(6 6 "RUZEDA.INI")
expect_text(6 504 "PNG")
expect_text(6 504 "INTERLACE")
expect_text(6 504 "QUALITY")
message(STATUS "REVIRU32.DLL: dialog 8001 and the four strings, in language 1028 only")
