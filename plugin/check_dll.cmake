# Fails the build unless the DLL exports PlugInMain alone and imports only
# libraries of Windows itself.
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[^\n]*\n)*)" table "${dump}")
set(exports "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "\\] [A-Za-z_][A-Za-z0-9_@]*" names "${exports}")
if(NOT names STREQUAL "] PlugInMain")
  message(FATAL_ERROR "${DLL} exports [${names}], expected PlugInMain only")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]*" imports "${dump}")
foreach(line ${imports})
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "^(kernel32|user32|advapi32|msvcrt|api-ms-win-[a-z0-9-]+)\\.dll$")
    message(FATAL_ERROR "${DLL} imports ${dll}, which is not part of Windows")
  endif()
endforeach()
message(STATUS "${DLL}: exports PlugInMain only; imports ${imports}")
