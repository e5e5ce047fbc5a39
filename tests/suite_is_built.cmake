# Fails, saying what to build, when a test suite's program is missing: its
# test cases are listed only from the built program, so without it a label
# would run fewer tests and still pass.
#
#   cmake -DSUITE=<name> -DPROGRAM=<file> -DBUILD_DIR=<build tree> -P suite_is_built.cmake
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "the suite ${SUITE} is not built, so its tests cannot run: build it first "
                      "(cmake --build ${BUILD_DIR} --target ${SUITE}, or the whole tree)")
endif()
