# The build date that morvane_get_ordavis_build_date returns, fixed at
# configure time in the form "2026-10-20 03:39:25+0000". A reproducible
# build sets SOURCE_DATE_EPOCH; string(TIMESTAMP) honours it.
string(TIMESTAMP MORVANE_BUILD_DATE "%Y-%m-%d %H:%M:%S+0000" UTC)
message(STATUS "Build date: ${MORVANE_BUILD_DATE}")
