#!/usr/bin/env bash
# Fails when the shared library's exported functions differ from the list
# applications and the Java bindings link against (exported_symbols.txt).
# Usage: check_exports.sh LIBRARY LIST
set -euo pipefail
if ! diff -u "$2" <(nm -D --defined-only "$1" | awk '{print $3}' | LC_ALL=C sort); then
  echo "the exports of $1 differ from $2 (- missing, + new)" >&2
  exit 1
fi
echo "exports of $1: $(wc -l <"$2") names, as listed"
