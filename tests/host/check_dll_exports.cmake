# Checks REVIRU32.DLL's export and import tables with objdump -p:
# a PE32 DLL, ordinal base 1, 52 slots, the ten names at their ordinals, and
# imports from system DLLs only.
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()

function(expect pattern what)
  if(NOT dump MATCHES "${pattern}")
    message(FATAL_ERROR "REVIRU32.DLL: ${what}")
  endif()
endfunction()

expect("file format pei-i386" "not a 32-bit PE file")
expect("Characteristics [^\n]*\n([^\n]*\n)*[^\n]*DLL" "not a DLL")
expect("Ordinal Base[ \t]+1\n" "ordinal base is not 1")
expect("Export Address Table[ \t]+00000034\n" "the export table does not have 52 slots")
foreach(entry "fioReadPalette:0" "fioReadHeader:1" "fioSaveHeader:4" "fioNeedSaveOption:8"
              "fioNeedReadOption:9" "fioSetSaveOption:10" "fioReadDIBImg:40"
              "fioSaveDIBImg:41" "fioSetWaitingCallback:42" "fioGetCap:51")
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 index)
  math(EXPR ordinal "${index} + 1")
  expect("\\[ *${index}\\] ${name}\n" "${name} is not at ordinal ${ordinal}")
endforeach()
string(REGEX MATCHALL "\\[ *[0-9]+\\] fio[A-Za-z]+\n" names "${dump}")
list(LENGTH names count)
if(NOT count EQUAL 10)
  message(FATAL_ERROR "REVIRU32.DLL exports ${count} names, not 10")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(import IN LISTS imports)
  string(TOLOWER "${import}" import)
  if(NOT import MATCHES "dll name: (kernel32|user32|gdi32|msvcrt|advapi32)\\.dll")
    message(FATAL_ERROR "REVIRU32.DLL imports a non-system DLL: ${import}")
  endif()
endforeach()
message(STATUS "REVIRU32.DLL: export and import tables as expected (${imports})")
