cmake_minimum_required(VERSION 3.25)
# Installs the build as a user does, builds the example program against the
# installed kit with the README's command, puts the DLL beside it and runs
# it under wine. Wine's only HID devices are its virtual mouse and keyboard
# (vendor 0x845e), so the kit, built for the pads' vendor, finds no pad:
#   BUILD_DIR  the build tree        COMPILER  the build's C compiler
#   PREFIX     the install folder    EXAMPLE   examples/signature_capture.c
#   RUNNER     the wine loader       VENDOR    the configured vendor id
set(program_dir ${PREFIX}-program)
file(REMOVE_RECURSE ${PREFIX} ${program_dir})
file(MAKE_DIRECTORY ${program_dir})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}\n${err}")
endif()

set(program ${program_dir}/signature_capture.exe)
execute_process(COMMAND ${COMPILER} ${EXAMPLE} -o ${program} -I${PREFIX}/include -L${PREFIX}/lib
                        -lmorvane-ordavis-windows
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the example against the installed kit failed (${status}):\n"
                      "${out}\n${err}")
endif()
file(COPY ${PREFIX}/bin/libmorvane-ordavis-windows.dll DESTINATION ${program_dir})

execute_process(COMMAND ${RUNNER} ${program} WORKING_DIRECTORY ${program_dir}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
include(${CMAKE_CURRENT_LIST_DIR}/../exit/program_end.cmake)
describe_program_end(said "${status}" "${out}" "${err}")
string(TOLOWER "${out}${err}" lowered)
if(NOT err MATCHES "No signature pad found\\." OR lowered MATCHES "vid_845e")
  message(FATAL_ERROR "the installed example lists wine's virtual HID devices as pads "
                      "(the build's MORVANE_USB_VENDOR_ID is ${VENDOR}):\n${said}")
endif()
# The example's status for "no pad" (STATUS_ERROR).
if(NOT status EQUAL 1)
  message(FATAL_ERROR "the installed example ended with another status than 1:\n${said}")
endif()
message(STATUS "the installed example finds no pad under wine:\n${said}")
