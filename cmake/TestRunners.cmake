# How tests start the programs of this build. Natively they run directly; in
# a cross build (the linux-i386 preset) under the build's emulator.
#
#   MORVANE_TARGET_RUNNER   prefix of a program of this build
#   MORVANE_PRELOAD_RUNNER  prefix of a program that runs under the umockdev
#                           preload. Empty natively: such a program
#                           re-executes itself with the preload, which an
#                           emulated program cannot do, so here the emulator
#                           starts it with the preload already in place.
#
# A program of this build that simpad-run starts takes MORVANE_TARGET_RUNNER
# on its command line: simpad-run starts what it is given, host programs too.
set(MORVANE_TARGET_RUNNER ${CMAKE_CROSSCOMPILING_EMULATOR})
set(MORVANE_PRELOAD_RUNNER "")

# morvane_command_words(<var> <word>...): a command line as C string
# literals separated by commas, for a compile definition that a test puts
# at the start of an argument vector ({MORVANE_SIMPAD_RUN, "--pads", ...}).
function(morvane_command_words var)
  set(words "")
  foreach(word IN LISTS ARGN)
    if(NOT words STREQUAL "")
      string(APPEND words ",")
    endif()
    string(APPEND words "\"${word}\"")
  endforeach()
  set(${var} "${words}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()
if(NOT MORVANE_DEBIAN_ARCH)
  message(FATAL_ERROR "A cross build with an emulator names its Debian architecture in MORVANE_DEBIAN_ARCH")
endif()

# umockdev's preload is not multi-arch: its package of the target
# architecture is unpacked into the build tree. The library it talks to
# (libumockdev0) is multi-arch and installed.
set(MORVANE_UMOCKDEV_DIR ${PROJECT_BINARY_DIR}/umockdev-${MORVANE_DEBIAN_ARCH})
set(MORVANE_UMOCKDEV_PRELOAD
    ${MORVANE_UMOCKDEV_DIR}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libumockdev-preload.so.0)
if(NOT EXISTS ${MORVANE_UMOCKDEV_PRELOAD})
  file(MAKE_DIRECTORY ${MORVANE_UMOCKDEV_DIR}/deb)
  execute_process(COMMAND apt-get download -q umockdev:${MORVANE_DEBIAN_ARCH}
                  WORKING_DIRECTORY ${MORVANE_UMOCKDEV_DIR}/deb RESULT_VARIABLE downloaded)
  file(GLOB deb ${MORVANE_UMOCKDEV_DIR}/deb/umockdev_*_${MORVANE_DEBIAN_ARCH}.deb)
  if(NOT downloaded EQUAL 0 OR NOT deb)
    message(FATAL_ERROR "apt-get download umockdev:${MORVANE_DEBIAN_ARCH} failed")
  endif()
  execute_process(COMMAND dpkg -x ${deb} ${MORVANE_UMOCKDEV_DIR} COMMAND_ERROR_IS_FATAL ANY)
endif()
# The rig's node shim goes ahead of umockdev's preload (tests/hidraw builds
# it at this path): a program under the emulator cannot re-execute itself
# to add it.
set(MORVANE_NODE_SHIM_FILE ${PROJECT_BINARY_DIR}/tests/hidraw/libmorvane-node-shim.so)
set(MORVANE_PRELOAD_RUNNER ${CMAKE_CROSSCOMPILING_EMULATOR} -E
    LD_PRELOAD=${MORVANE_NODE_SHIM_FILE}:${MORVANE_UMOCKDEV_PRELOAD})

# umockdev's development files are not multi-arch either: its headers are
# the host's, its library the target's.
pkg_check_modules(MORVANE_GLIB REQUIRED IMPORTED_TARGET GLOBAL glib-2.0 gobject-2.0)
find_library(MORVANE_UMOCKDEV_LIBRARY NAMES libumockdev.so.0 REQUIRED)
find_path(MORVANE_UMOCKDEV_INCLUDE umockdev.h PATH_SUFFIXES umockdev-1.0 REQUIRED)
add_library(PkgConfig::UMOCKDEV INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::UMOCKDEV INTERFACE ${MORVANE_UMOCKDEV_INCLUDE})
target_link_libraries(PkgConfig::UMOCKDEV INTERFACE ${MORVANE_UMOCKDEV_LIBRARY} PkgConfig::MORVANE_GLIB)
