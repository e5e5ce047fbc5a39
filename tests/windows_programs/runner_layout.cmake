# Fails unless what the suite's wine runner (RUNNER) starts runs with address
# randomization off: it has wine start /bin/cat, which inherits the wine
# process's personality, to read it.
#
# wine64's loader is linked at a fixed address 48 MiB below the page at
# 0x7ffe0000 where wine maps its shared user data, and the kernel starts a
# 64-bit program's heap at a random page within 1 GiB above the program.
# About one start in eight thousand that heap already covers the page: wine
# then ends the program at once with status 1, saying so only on its error
# channel. With randomization off the heap starts right after the loader.
execute_process(COMMAND ${RUNNER} /bin/cat /proc/self/personality RESULT_VARIABLE status
                OUTPUT_VARIABLE personality ERROR_VARIABLE err)
string(STRIP "${personality}" personality)
list(JOIN RUNNER " " runner)
if(NOT status EQUAL 0 OR NOT personality MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "${runner} /bin/cat /proc/self/personality ended with '${status}', "
                      "printing '${personality}' and '${err}'")
endif()
# ADDR_NO_RANDOMIZE
math(EXPR randomization_off "(0x${personality} >> 18) & 1")
if(NOT randomization_off)
  message(FATAL_ERROR "${runner} starts programs with address randomization on (personality "
                      "${personality}): now and then a program's heap covers the page wine64 "
                      "maps its shared user data at, and wine ends the program at start with "
                      "status 1")
endif()
