#!/usr/bin/env bash
# Builds the Windows DLLs (64-bit and 32-bit) and runs the 64-bit suite
# under wine: a fresh prefix in the build tree, one persistent wineserver
# for the whole run, stopped at the end.
set -euo pipefail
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
cmake --preset windows-x86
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

export WINEPREFIX="$PWD/build/windows-x64/wine-prefix"
export WINEDEBUG=-all
# No prompts for the .NET and HTML runtimes in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The programs of the wine64 package by their paths: the names on the PATH
# (wine, wineserver) come only with the wine package.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
export WINESERVER=$wineserver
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
# One server for the whole run. It keeps its standard output open:
# redirected, or this job never ends; what it said is shown if it fails.
server_log="$WINEPREFIX/../wineserver.log"
if ! "$wineserver" -p >"$server_log" 2>&1; then
  echo "$wineserver -p failed:" >&2
  cat "$server_log" >&2
  exit 1
fi
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
# The first program of a new prefix makes the prefix and waits for it. An
# explicit "wineboot -i" on top starts a second service manager, after
# which service starts stall for seconds and the HID devices come and go.
# (Its output goes to a file: the processes it starts keep it open.)
prefix_log="$WINEPREFIX/../wine-prefix.log"
if ! "$wine" cmd.exe /c exit >"$prefix_log" 2>&1; then
  echo "making the wine prefix with $wine failed:" >&2
  cat "$prefix_log" >&2
  exit 1
fi
status=0
ctest --preset windows-x64 "$@" || status=$?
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
