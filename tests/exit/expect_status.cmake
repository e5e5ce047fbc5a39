# Runs PROGRAM ARGS and fails unless it ends with exit status EXPECTED; the
# failure says how it ended and what it printed.
include(${CMAKE_CURRENT_LIST_DIR}/program_end.cmake)
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${status}" STREQUAL "${EXPECTED}")
  describe_program_end(said "${status}" "${out}" "${err}")
  list(JOIN PROGRAM " " command)
  list(JOIN ARGS " " arguments)
  message(FATAL_ERROR "expected exit status ${EXPECTED}, got '${status}': ${command} ${arguments} "
                      "${said}")
endif()
