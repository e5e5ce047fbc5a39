# morvane_check_layer_order(<order file> <layer map>): stops with an error
# naming each offence when a layer target of the map (the build tree's
# layers.txt, "<target> | <layer targets it links> | ...") is missing from
# the order file (src/layer-order.txt) or links a layer target that the
# order puts at its own layer or above it. src/CMakeLists.txt runs it once
# the map is written; run alone it checks a map file:
#   cmake -DORDER=<order file> -DMAP=<layer map> -P LayerOrder.cmake
function(morvane_check_layer_order order_file map_file)
  file(STRINGS ${order_file} order_lines)
  set(layers "")
  foreach(line IN LISTS order_lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT line MATCHES "^([^ \t]+)[ \t]+([^ \t]+)")
      message(FATAL_ERROR "${order_file}: \"${line}\" is not \"<layer> <target> <what it holds>\"")
    endif()
    set(layer ${CMAKE_MATCH_1})
    set(target ${CMAKE_MATCH_2})
    # A folder outside src/ (its second word ends in '/') is ordered by the
    # include check alone.
    if(target MATCHES "/$")
      continue()
    endif()
    list(FIND layers ${layer} level)
    if(level EQUAL -1)
      list(LENGTH layers level)
      list(APPEND layers ${layer})
    endif()
    set(level_${target} ${level})
    set(layer_${target} ${layer})
  endforeach()

  file(STRINGS ${map_file} map_lines)
  set(errors "")
  foreach(line IN LISTS map_lines)
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 0 target)
    list(GET fields 1 links)
    string(STRIP "${target}" target)
    separate_arguments(links)
    if(NOT DEFINED level_${target})
      string(APPEND errors "\n  layer target ${target} is not in the order: add its line")
      continue()
    endif()
    foreach(link IN LISTS links)
      if(DEFINED level_${link} AND NOT level_${link} LESS level_${target})
        string(APPEND errors "\n  ${target} (layer ${layer_${target}}) links ${link} (layer "
                             "${layer_${link}}), which is not below it")
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Layer links against the order of ${order_file} (lower to higher):${errors}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  morvane_check_layer_order(${ORDER} ${MAP})
endif()
