# Runs the example locally and through the remote pad server (the commands
# arrive with '|' between their words) and fails unless both print the same
# lines, apart from the pad's path and the picture's, and leave the same picture.
# Each run may take RUN_LIMIT seconds.
string(REPLACE "|" ";" local_command "${LOCAL}")
string(REPLACE "|" ";" remote_command "${REMOTE}")
file(REMOVE "${LOCAL_BMP}" "${REMOTE_BMP}")
execute_process(COMMAND ${local_command} OUTPUT_VARIABLE local_out RESULT_VARIABLE local_result
                TIMEOUT ${RUN_LIMIT})
execute_process(COMMAND ${remote_command} OUTPUT_VARIABLE remote_out RESULT_VARIABLE remote_result
                TIMEOUT ${RUN_LIMIT})
if(NOT local_result EQUAL 0 OR NOT remote_result EQUAL 0)
  message(FATAL_ERROR "local run: ${local_result}, remote run: ${remote_result}\n${remote_out}")
endif()
foreach(side local remote)
  string(REGEX REPLACE "using [^\n]*" "using PAD" ${side}_out "${${side}_out}")
  string(REGEX REPLACE "saved as [^\n]*" "saved as PICTURE" ${side}_out "${${side}_out}")
endforeach()
if(NOT local_out STREQUAL remote_out)
  message(FATAL_ERROR "the outputs differ\n--- local\n${local_out}\n--- remote\n${remote_out}")
endif()
if(NOT local_out MATCHES "button  pressed: region 2 \"OK\".*signature saved as")
  message(FATAL_ERROR "no signature was captured\n${local_out}")
endif()
file(SHA256 "${LOCAL_BMP}" local_picture)
file(SHA256 "${REMOTE_BMP}" remote_picture)
if(NOT local_picture STREQUAL remote_picture)
  message(FATAL_ERROR "the pictures differ")
endif()
message(STATUS "Remote output:\n${remote_out}")
