# What `cmake --install` gives a user besides the library and its headers:
# a pkg-config file, a CMake package (find_package(morvane-ordavis) gives
# the imported target morvane::ordavis) and a udev rule that hands the
# pads' hidraw nodes to a group. Included from src/CMakeLists.txt, where
# the target morvane-ordavis is made.
include(CMakePackageConfigHelpers)

set(MORVANE_UDEV_GROUP "plugdev" CACHE STRING
    "Group that the installed udev rule gives the pads' hidraw nodes to")
# The name goes into the rule between double quotes as it is: only a plain
# group name, as groupadd takes it, keeps the rule whole.
if(NOT MORVANE_UDEV_GROUP MATCHES "^[a-z_][a-z0-9_-]*[$]?$")
  message(FATAL_ERROR
    "MORVANE_UDEV_GROUP is \"${MORVANE_UDEV_GROUP}\": give a plain group name, a lower-case "
    "letter or \"_\" followed by lower-case letters, digits, \"_\" or \"-\" (and at most "
    "a final \"$\").")
endif()
set(MORVANE_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Folder of the udev rule, relative to the install prefix")

set(MORVANE_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/morvane-ordavis)

install(EXPORT morvane-ordavis-targets
        NAMESPACE morvane::
        FILE morvane-ordavis-targets.cmake
        DESTINATION ${MORVANE_CMAKE_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/packaging/morvane-ordavis-config.cmake.in
                              ${PROJECT_BINARY_DIR}/packaging/morvane-ordavis-config.cmake
                              INSTALL_DESTINATION ${MORVANE_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/morvane-ordavis-config-version.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/morvane-ordavis-config.cmake
              ${PROJECT_BINARY_DIR}/packaging/morvane-ordavis-config-version.cmake
        DESTINATION ${MORVANE_CMAKE_PACKAGE_DIR})

# pkg-config: the prefix is found from the .pc file's own folder, so the
# file stays right for `cmake --install --prefix`.
set(MORVANE_PC_PREFIX "\${pcfiledir}")
file(RELATIVE_PATH MORVANE_PC_UP /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
if(NOT MORVANE_PC_UP STREQUAL "")
  string(REGEX REPLACE "/$" "" MORVANE_PC_UP "${MORVANE_PC_UP}")
  string(APPEND MORVANE_PC_PREFIX "/${MORVANE_PC_UP}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/packaging/morvane-ordavis.pc.in
               ${PROJECT_BINARY_DIR}/packaging/morvane-ordavis.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/morvane-ordavis.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The udev rule matches the vendor id as udev shows it: four lower-case
# hexadecimal digits without "0x".
math(EXPR MORVANE_UDEV_VENDOR "${MORVANE_USB_VENDOR_ID}" OUTPUT_FORMAT HEXADECIMAL)
string(TOLOWER "${MORVANE_UDEV_VENDOR}" MORVANE_UDEV_VENDOR)
string(REGEX REPLACE "^0x" "000" MORVANE_UDEV_VENDOR "${MORVANE_UDEV_VENDOR}")
string(LENGTH "${MORVANE_UDEV_VENDOR}" MORVANE_UDEV_VENDOR_LENGTH)
math(EXPR MORVANE_UDEV_VENDOR_START "${MORVANE_UDEV_VENDOR_LENGTH} - 4")
string(SUBSTRING "${MORVANE_UDEV_VENDOR}" ${MORVANE_UDEV_VENDOR_START} 4 MORVANE_UDEV_VENDOR)
configure_file(${PROJECT_SOURCE_DIR}/cmake/packaging/70-morvane-ordavis.rules.in
               ${PROJECT_BINARY_DIR}/packaging/70-morvane-ordavis.rules @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/70-morvane-ordavis.rules
        DESTINATION ${MORVANE_UDEV_RULES_DIR})
