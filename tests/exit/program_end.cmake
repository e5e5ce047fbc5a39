# describe_program_end(<variable> <status> <output> <error>): sets <variable>
# to how a program run by execute_process ended and what it printed, for a
# failure message. <status> is what RESULT_VARIABLE held: an exit status, or
# the name of the signal that ended the program, or why it never started.
# What the program printed is indented, so that message() shows it as it is.
function(describe_program_end variable status output error)
  if(status MATCHES "^[0-9]+$")
    set(ended "ended with exit status ${status}")
  else()
    set(ended "ended without an exit status: ${status}")
  endif()
  foreach(stream IN ITEMS output error)
    if("${${stream}}" STREQUAL "")
      set(${stream} "(nothing)")
    endif()
    string(REGEX REPLACE "\n$" "" ${stream} "${${stream}}")
    string(REPLACE "\n" "\n  " ${stream} "  ${${stream}}")
  endforeach()
  set(${variable}
      "${ended}\n--- standard output:\n${output}\n--- standard error:\n${error}\n" PARENT_SCOPE)
endfunction()
