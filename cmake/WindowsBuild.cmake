# Settings of the Windows cross-build (mingw-w64): the runtime is linked
# statically, the library uses only system DLLs, and GoogleTest is built
# from Debian's sources for the target.
set(MORVANE_BUILD_BENCHMARKS OFF CACHE BOOL "" FORCE)
add_link_options(-static -static-libgcc -static-libstdc++)
# Windows 7 and later (CancelIoEx, RtlGetVersion, CNG).
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)

if(MORVANE_BUILD_TESTS)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own sources are not held to the project's warning level.
  foreach(t gtest gtest_main gmock gmock_main)
    target_compile_options(${t} PRIVATE -w)
  endforeach()
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
    add_library(GTest::gmock ALIAS gmock)
    add_library(GTest::gmock_main ALIAS gmock_main)
  endif()
endif()
