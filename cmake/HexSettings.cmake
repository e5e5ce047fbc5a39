# morvane_require_hex(<variable> <bits>): stops the configure unless the
# cache variable holds a value of at most <bits> bits written in hexadecimal
# ("0x" and 1 to <bits>/4 hexadecimal digits). The values go into C code
# and into the udev rule as they are: a decimal "1234" or a 17-bit
# "0x12345" would make the two disagree.
function(morvane_require_hex variable bits)
  math(EXPR digits "${bits} / 4")
  set(value "${${variable}}")
  string(LENGTH "${value}" length)
  math(EXPR length "${length} - 2")
  if(NOT value MATCHES "^0[xX][0-9a-fA-F]+$" OR length GREATER digits)
    message(FATAL_ERROR
      "${variable} is \"${value}\": give a ${bits}-bit value in hexadecimal, "
      "\"0x\" followed by 1 to ${digits} hexadecimal digits.")
  endif()
endfunction()
