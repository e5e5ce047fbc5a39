# morvane-ordavis-wine-static: the library's objects as in
# morvane-ordavis-static, except that the local driver lists wine's virtual
# HID devices, for the suites that drive it against them: vendor 0x845e (its
# mouse, product 0x0001), product 0x0002 (its keyboard) skipped. The
# installed DLL and every other suite keep the configured ids.
#
# Only the driver files that compile the ids in are built a second time,
# exactly as morvane-drivers builds them but with a build_config.h of
# wine's ids found first; their objects of the configured ids are left out.
# Never installed.
set(wine_ids_folder ${CMAKE_CURRENT_BINARY_DIR}/wine-ids)
function(morvane_write_wine_ids)
  set(MORVANE_USB_VENDOR_ID 0x845e)
  set(MORVANE_SKIPPED_PRODUCT_ID 0x0002)
  configure_file(${PROJECT_SOURCE_DIR}/src/base/build_config.h.in ${wine_ids_folder}/build_config.h
                 @ONLY)
endfunction()
morvane_write_wine_ids()

# The files of morvane-drivers that name the ids, and the pattern of their
# objects among the target's (.../<path under src/drivers>.obj).
get_target_property(driver_sources morvane-drivers SOURCES)
set(id_sources)
set(id_objects)
foreach(source ${driver_sources})
  file(READ ${source} text)
  if(text MATCHES "MORVANE_(USB_VENDOR|SKIPPED_PRODUCT)_ID")
    list(APPEND id_sources ${source})
    file(RELATIVE_PATH object ${PROJECT_SOURCE_DIR}/src/drivers ${source})
    string(REPLACE "." "[.]" object "/${object}${CMAKE_CXX_OUTPUT_EXTENSION}$")
    list(APPEND id_objects ${object})
  endif()
endforeach()
if(NOT id_sources)
  message(FATAL_ERROR "no file of morvane-drivers names MORVANE_USB_VENDOR_ID")
endif()
list(JOIN id_objects "|" id_pattern)

add_library(morvane-wine-ids OBJECT ${id_sources})
target_include_directories(morvane-wine-ids BEFORE PRIVATE ${wine_ids_folder})
target_include_directories(morvane-wine-ids PRIVATE
                           $<TARGET_PROPERTY:morvane-drivers,INCLUDE_DIRECTORIES>)
target_compile_definitions(morvane-wine-ids PRIVATE
                           $<TARGET_PROPERTY:morvane-drivers,COMPILE_DEFINITIONS>)
target_compile_options(morvane-wine-ids PRIVATE $<TARGET_PROPERTY:morvane-drivers,COMPILE_OPTIONS>)

set(objects $<TARGET_OBJECTS:morvane-wine-ids>)
get_target_property(library_objects morvane-ordavis-static SOURCES)
foreach(part ${library_objects})
  if(part STREQUAL "$<TARGET_OBJECTS:morvane-drivers>")
    set(part "$<FILTER:${part},EXCLUDE,(${id_pattern})>")
  endif()
  list(APPEND objects "${part}")
endforeach()
add_library(morvane-ordavis-wine-static STATIC ${objects})
# What a program linking it gets: that of morvane-ordavis-static.
foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
                 INTERFACE_LINK_LIBRARIES)
  get_target_property(value morvane-ordavis-static ${property})
  if(value)
    set_property(TARGET morvane-ordavis-wine-static PROPERTY ${property} ${value})
  endif()
endforeach()
