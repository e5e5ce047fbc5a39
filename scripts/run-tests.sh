#!/usr/bin/env bash
# Installs what the build needs, then configures, builds and runs the suite
# of each preset named (all of them when none is named): "default" (the
# Linux x86-64 suite), "windows" (both Windows DLLs and their suites
# under wine, the 32-bit one where i386 programs run,
# scripts/run-windows-tests.sh) and "linux-i386" (the i386
# library and its suite under qemu-i386). Prints how long each one took.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: bash scripts/run-tests.sh [PRESET...]

Installs what the build needs, then configures, builds and runs the suite of
each preset named, or of all of them when none is named:
  default     the Linux x86-64 suite
  windows     both Windows DLLs and their suites under wine
              (scripts/run-windows-tests.sh)
  linux-i386  the i386 library and its suite under qemu-i386
Prints how long each one took. A failing step stops the command and says
which command failed, with its status.
USAGE
}

# Every argument is checked before anything starts.
for argument in "$@"; do
  case "$argument" in
  -h | --help)
    usage
    exit 0
    ;;
  -*)
    echo "run-tests.sh: unknown option: $argument" >&2
    usage >&2
    exit 2
    ;;
  default | windows | linux-i386) ;;
  *)
    echo "run-tests.sh: unknown preset: ${argument:-"''"}" >&2
    usage >&2
    exit 2
    ;;
  esac
done

cd "$(dirname "$0")/.."
source scripts/report-failure.sh
if [ $# -eq 0 ]; then
  set -- default windows linux-i386
fi
bash scripts/install-deps.sh
for preset in "$@"; do
  start=$SECONDS
  if [ "$preset" = windows ]; then
    bash scripts/run-windows-tests.sh
  else
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
  fi
  echo "[tests] ${preset}: $((SECONDS - start)) s"
done
