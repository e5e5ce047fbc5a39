# Fails when the node shim calls into ThreadSanitizer's runtime: it runs
# beneath the runtime's interceptors and must carry none of its
# instrumentation (tests/hidraw/CMakeLists.txt says why).
#
#   cmake -DNM=<nm> -DSHIM=<shared library> -P node_shim_calls.cmake
execute_process(COMMAND ${NM} -D --undefined-only ${SHIM}
                OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} cannot list the symbols of ${SHIM}: ${errors}")
endif()
string(REGEX MATCHALL "__tsan_[A-Za-z0-9_]+" calls "${symbols}")
if(calls)
  list(REMOVE_DUPLICATES calls)
  list(JOIN calls ", " calls)
  message(FATAL_ERROR "${SHIM} calls the thread checker's runtime (${calls}): build it without "
                      "-fsanitize=thread")
endif()
