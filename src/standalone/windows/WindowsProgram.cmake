# tandrel-remote-standalone.exe: the server's own code and its Windows
# platform body, linked by name against libmorvane-ordavis-windows.dll for
# everything else (the protocol, dispatch, debug log, lists and pads), so
# that the process holds one copy of each. It is built beside the DLL, where
# it finds it when it starts.
file(GLOB MORVANE_STANDALONE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp)
add_executable(tandrel-remote-standalone program/main.cpp ${MORVANE_STANDALONE_SOURCES})
target_include_directories(tandrel-remote-standalone PRIVATE ${PROJECT_SOURCE_DIR}/src
                                                             ${PROJECT_BINARY_DIR}/src/generated)
target_compile_options(tandrel-remote-standalone PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
target_link_libraries(tandrel-remote-standalone PRIVATE morvane-ordavis Threads::Threads)
set_target_properties(tandrel-remote-standalone PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src)
include(GNUInstallDirs)
install(TARGETS tandrel-remote-standalone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
