# libmorvane-ordavis-jnibindings-windows.dll: the natives alone, compiled
# against the JDK's jni.h with the Windows jni_md.h of this folder and linked
# by name against libmorvane-ordavis-windows.dll. It exports the natives and
# nothing else, and is built beside the library's DLL.
include(UseJava)
set(CMAKE_JAVA_COMPILE_FLAGS --release 17 -Xlint:all -Werror)
file(GLOB_RECURSE MORVANE_JAVA_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/java/*.java)
set(MORVANE_JNI_HEADER_DIR ${CMAKE_CURRENT_BINARY_DIR}/native_headers)
add_jar(morvane-ordavis-jar
  SOURCES ${MORVANE_JAVA_SOURCES}
  OUTPUT_NAME morvane-ordavis
  GENERATE_NATIVE_HEADERS morvane-jni-headers DESTINATION ${MORVANE_JNI_HEADER_DIR})

set(MORVANE_JDK_INCLUDE $ENV{JAVA_HOME}/include)
if(NOT EXISTS ${MORVANE_JDK_INCLUDE}/jni.h)
  message(FATAL_ERROR "No jni.h under ${MORVANE_JDK_INCLUDE} (set JAVA_HOME to the JDK)")
endif()

file(GLOB MORVANE_JNI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_library(morvane-ordavis-jnibindings SHARED ${MORVANE_JNI_SOURCES})
set_target_properties(morvane-ordavis-jnibindings PROPERTIES
  OUTPUT_NAME morvane-ordavis-jnibindings-windows
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src)
target_include_directories(morvane-ordavis-jnibindings PRIVATE ${PROJECT_SOURCE_DIR}/src
                                                               ${CMAKE_CURRENT_SOURCE_DIR}/windows)
# The JDK's header is not held to the project's warnings.
target_include_directories(morvane-ordavis-jnibindings SYSTEM PRIVATE ${MORVANE_JDK_INCLUDE})
target_link_libraries(morvane-ordavis-jnibindings PRIVATE morvane-ordavis morvane-jni-headers)
# Only what JNIEXPORT marks leaves the DLL.
target_link_options(morvane-ordavis-jnibindings PRIVATE -Wl,--exclude-all-symbols)
include(GNUInstallDirs)
install(TARGETS morvane-ordavis-jnibindings RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install_jar(morvane-ordavis-jar DESTINATION ${CMAKE_INSTALL_DATADIR}/java)

# The natives' names, one a line, from the headers javac wrote: the exact
# export table the DLL must have, for its tests.
set(MORVANE_JNI_NATIVES_LIST ${CMAKE_CURRENT_BINARY_DIR}/jni_natives.txt)
add_custom_command(
  OUTPUT ${MORVANE_JNI_NATIVES_LIST}
  COMMAND ${CMAKE_COMMAND} -DHEADER_DIR=${MORVANE_JNI_HEADER_DIR} -DOUTPUT=${MORVANE_JNI_NATIVES_LIST}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/list_natives.cmake
  DEPENDS morvane-ordavis-jar ${CMAKE_CURRENT_SOURCE_DIR}/windows/list_natives.cmake
  COMMENT "Listing the Java natives")
add_custom_target(morvane-jni-natives-list DEPENDS ${MORVANE_JNI_NATIVES_LIST})
set_property(GLOBAL PROPERTY MORVANE_JNI_NATIVES_LIST ${MORVANE_JNI_NATIVES_LIST})
