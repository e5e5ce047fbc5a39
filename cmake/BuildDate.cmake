# The build date that morvane_get_ordavis_build_date returns, in the form
# "2026-10-20 03:39:25+0000". A reproducible build sets SOURCE_DATE_EPOCH
# (string(TIMESTAMP) honours it). Otherwise the date is taken when the build
# tree is first configured and kept in the cache, so configuring again with
# nothing changed rebuilds nothing; `cmake -U MORVANE_BUILD_DATE` takes a
# new one.
if(DEFINED ENV{SOURCE_DATE_EPOCH} OR NOT DEFINED CACHE{MORVANE_BUILD_DATE})
  string(TIMESTAMP MORVANE_BUILD_DATE_NOW "%Y-%m-%d %H:%M:%S+0000" UTC)
  set(MORVANE_BUILD_DATE "${MORVANE_BUILD_DATE_NOW}" CACHE STRING
      "Build date the library reports (kept from the first configure)" FORCE)
  mark_as_advanced(MORVANE_BUILD_DATE)
endif()
message(STATUS "Build date: ${MORVANE_BUILD_DATE}")
