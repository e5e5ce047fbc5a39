#!/usr/bin/env bash
# The whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, then
# the threaded suites under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/report-failure.sh
bash scripts/install-deps.sh
cmake --preset asan
cmake --build --preset asan
ctest --preset asan

# Only the suites that start threads are built and run under tsan.
cmake --preset tsan
cmake --build --preset tsan --target threaded_suites
ctest --preset tsan
