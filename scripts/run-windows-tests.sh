#!/usr/bin/env bash
# Builds the Windows DLLs (64-bit and 32-bit) and runs each one's suite
# under wine: a fresh prefix per architecture in its build tree, one
# persistent wineserver per run. The 32-bit suite needs a kernel that runs
# i386 programs; where it does not, one line says so.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: bash scripts/run-windows-tests.sh [-- CTEST-ARGUMENTS...]

Installs what the build needs, builds both Windows DLLs (presets windows-x64
and windows-x86) with the Linux programs their end-to-end runs start, and
runs each one's suite under wine in a fresh prefix of its build tree. The
32-bit suite runs where the kernel runs i386 programs; where it does not,
one line says so and the 32-bit suite is built only. Ends with each
architecture's test count and time. What follows "--" is handed to each
suite's ctest run, for example `-- -R CitrixSession` to run only those tests.
USAGE
}

# Every argument is checked before anything starts; what follows "--" goes
# to ctest.
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
  -h | --help)
    usage
    exit 0
    ;;
  --)
    shift
    ctest_args=("$@")
    break
    ;;
  *)
    echo "run-windows-tests.sh: unexpected argument: ${1:-"''"}" >&2
    usage >&2
    exit 2
    ;;
  esac
  shift
done

cd "$(dirname "$0")/.."
source scripts/report-failure.sh
bash scripts/install-deps.sh
# The end-to-end runs start Linux programs of the default build: the
# channel host, simpad-run and the pad server.
linux_build="$PWD/build/default"
cmake --preset default >/dev/null
cmake --build --preset default -j 4 --target morvane-channel-host simpad-run tandrel-remote-standalone
cmake --preset windows-x64 -DMORVANE_LINUX_BUILD_DIR="$linux_build"
cmake --build --preset windows-x64 -j 4
# The DLL brings its compiler runtime inside: it imports system DLLs only.
if x86_64-w64-mingw32-objdump -p build/windows-x64/src/libmorvane-ordavis-windows.dll |
  grep -iE 'DLL Name: (libstdc\+\+|libgcc|libwinpthread)'; then
  echo "libmorvane-ordavis-windows.dll imports a compiler runtime" >&2
  exit 1
fi
# Its preset lists the tests when ctest runs, not when they are built, so
# that the build needs no i386 execution.
cmake --preset windows-x86 -DMORVANE_LINUX_BUILD_DIR="$linux_build"
cmake --build --preset windows-x86 -j 4
# The 32-bit pad server is linked by name against the 32-bit library DLL.
server_imports=$(i686-w64-mingw32-objdump -p build/windows-x86/src/tandrel-remote-standalone.exe)
if ! grep -q 'DLL Name: libmorvane-ordavis-windows.dll' <<<"$server_imports"; then
  echo "tandrel-remote-standalone.exe (32-bit) does not import libmorvane-ordavis-windows.dll" >&2
  exit 1
fi
# The 32-bit stand-in channel modules export plain names, as looked up.
for module in build/windows-x86/tests/windows/sessions/*/*.dll; do
  if i686-w64-mingw32-objdump -p "$module" | grep -E '^\s+\[ *[0-9]+\] \S*@[0-9]+$'; then
    echo "$module exports decorated names" >&2
    exit 1
  fi
done

# What the kernel runs decides whether the 32-bit suite can run at all.
i386_runs() {
  local probe="$PWD/build/i386-probe"
  mkdir -p build
  printf 'int main(void) { return 0; }\n' | gcc -m32 -x c - -o "$probe" 2>/dev/null &&
    "$probe" 2>/dev/null
}

export WINEDEBUG=-all
# No prompts for the .NET and HTML runtimes in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The programs of the wine packages by their paths: the names on the PATH
# (wine, wineserver) come only with the wine package. wine64's server
# serves the 32-bit loader's prefixes too.
wineserver=/usr/lib/wine/wineserver64
export WINESERVER=$wineserver
# The prefix whose server is running, for the exit trap.
server_prefix=""
stop_wineserver() {
  if [ -n "$server_prefix" ]; then
    WINEPREFIX="$server_prefix" "$wineserver" -k >/dev/null 2>&1 || true
  fi
  server_prefix=""
}
trap stop_wineserver EXIT

# run_wine_suite <preset> <WINEARCH>: runs that preset's suite under wine in
# a fresh prefix of its own in the build tree, with one persistent
# wineserver for the run, and adds its count and time to `summaries`.
summaries=()
run_wine_suite() {
  local preset="$1"
  export WINEARCH="$2"
  # The preset's wine runner (CMAKE_CROSSCOMPILING_EMULATOR, a CMake list)
  # makes the prefix too: every wine program of the run starts as the
  # tests' programs do (wine64 with address randomization off).
  local emulator
  local -a runner
  emulator=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "build/$preset/CMakeCache.txt")
  if [ -z "$emulator" ]; then
    echo "build/$preset names no wine runner (CMAKE_CROSSCOMPILING_EMULATOR)" >&2
    return 1
  fi
  IFS=';' read -r -a runner <<<"$emulator"
  export WINEPREFIX="$PWD/build/$preset/wine-prefix"
  # A server left from an earlier run of this prefix goes first.
  [ -d "$WINEPREFIX" ] && "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # Headless, hidden top-level windows need the null graphics driver; it is
  # in the registry before the prefix is made, so that the desktop process
  # starts with it.
  cat >"$WINEPREFIX/user.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\User\\S-1-5-21-0-0-0-1000

[Software\\Wine\\Drivers]
"Graphics"="null"
REG
  # One server for the run. It keeps its standard output open: redirected,
  # or this job never ends; what it said is shown if it fails.
  local server_log="$WINEPREFIX/../wineserver.log"
  if ! "$wineserver" -p >"$server_log" 2>&1; then
    echo "$wineserver -p failed:" >&2
    cat "$server_log" >&2
    return 1
  fi
  server_prefix="$WINEPREFIX"
  # The first program of a new prefix makes the prefix and waits for it. An
  # explicit "wineboot -i" on top starts a second service manager, after
  # which service starts stall for seconds and the HID devices come and go.
  # (Its output goes to a file: the processes it starts keep it open.)
  local prefix_log="$WINEPREFIX/../wine-prefix.log"
  if ! "${runner[@]}" cmd.exe /c exit >"$prefix_log" 2>&1; then
    echo "making the wine prefix with ${runner[*]} failed:" >&2
    cat "$prefix_log" >&2
    stop_wineserver
    return 1
  fi
  local start=$SECONDS run_status=0 output="$PWD/build/$preset/ctest-output.txt"
  ctest --preset "$preset" "${ctest_args[@]}" 2>&1 | tee "$output" || run_status=$?
  local counted
  counted=$(grep -oE '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$output" | tail -1 || true)
  summaries+=("$preset under ${runner[*]}: ${counted:-no tests ran}, $((SECONDS - start)) s")
  stop_wineserver
  return $run_status
}

status=0
run_wine_suite windows-x64 win64 || status=1
if i386_runs; then
  run_wine_suite windows-x86 win32 || status=1
else
  summaries+=("windows-x86: 32-bit suite NOT RUN: this machine does not execute i386 programs")
fi
printf '%s\n' "${summaries[@]}"
# The end-to-end runs leave no channel host or pad server behind (each ends
# within moments of its test).
left() {
  pgrep -f "^$linux_build/(tests/windows/morvane-channel-host|src/standalone/tandrel-remote-standalone)"
}
for _ in $(seq 50); do left >/dev/null || break; sleep 0.1; done
if left >/dev/null; then
  echo "a channel host or pad server of the end-to-end runs is still running" >&2
  status=1
fi
exit $status
