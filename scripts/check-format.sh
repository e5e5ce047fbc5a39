#!/usr/bin/env bash
# Fails when a C or C++ file of the repository is not formatted as the
# project's .clang-format says; prints each file and place that differs.
# Usage: check-format.sh [source dir]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
source scripts/report-failure.sh
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
clang-format --dry-run --Werror --style=file "${files[@]}"
echo "format check passed: ${#files[@]} files"
