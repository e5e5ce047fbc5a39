#!/usr/bin/env bash
# The command lines of scripts/run-tests.sh, scripts/run-windows-tests.sh and
# scripts/install-deps.sh: --help prints the usage on standard output, exits 0
# and starts nothing (no package check, no configure, no build); a wrong
# argument is named on standard error with the usage, status 2, and starts
# nothing either. Each preset run-tests.sh documents is taken and goes on to
# the package check; what follows "--" for run-windows-tests.sh reaches ctest.
#
#   cli_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
source "$source_dir/tests/harness/support/cli_expect.sh"

# Every program the scripts start first is replaced by one that only notes
# that it was started.
stubs=$work/stubs
mkdir -p "$stubs"
for program in cmake ctest ninja dpkg dpkg-query apt-get sudo localedef locale gcc \
    x86_64-w64-mingw32-objdump i686-w64-mingw32-objdump tee pgrep; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$program" "$work/started" >"$stubs/$program"
    chmod +x "$stubs/$program"
done

# started_nothing NAME: the last command started none of the stubs.
started_nothing() {
    if [ -s "$work/started" ]; then
        local first
        read -r first <"$work/started"
        fail "$1" "started $first"
        rm -f "$work/started"
    fi
}

run_tests=$source_dir/scripts/run-tests.sh
run_windows_tests=$source_dir/scripts/run-windows-tests.sh
install_deps=$source_dir/scripts/install-deps.sh

# command_line_cases ENVIRONMENT...: runs each case of the table on standard
# input, NAME|STATUS|STREAM|PATTERN|SCRIPT|ARGUMENTS (SCRIPT the variable
# holding the script's path, ARGUMENTS words as the shell reads them, '' an
# empty argument), under `env ENVIRONMENT...`. A case ending with status 0
# (--help) or 2 (a refusal, with the usage on standard error) must start none
# of the stubs; one ending with status 1 went on until a stub failed.
command_line_cases() {
    local name status stream pattern script arguments words
    while IFS='|' read -r name status stream pattern script arguments; do
        eval "words=($arguments)"
        expect "$name" "$status" "$stream" "$pattern" -- \
            env "$@" bash "${!script}" "${words[@]}"
        if [ "$status" -eq 2 ] && ! grep -Eq '^Usage: bash scripts/' "$work/stderr"; then
            fail "$name" "the refusal gives no usage on standard error"
        fi
        if [ "$status" -eq 1 ]; then
            rm -f "$work/started"
        else
            started_nothing "$name"
        fi
    done
}

# The refusals and --help of run-tests.sh and run-windows-tests.sh; then each
# preset run-tests.sh documents, and none (all of them), goes on to the
# package check, which stops on the first stub it starts.
command_line_cases PATH="$stubs:$PATH" <<'CASES'
run-tests-help|0|stdout|^Usage: bash scripts/run-tests.sh \[PRESET\.\.\.\]$|run_tests|--help
run-tests-h|0|stdout|^Usage: bash scripts/run-tests.sh|run_tests|-h
run-tests-help-after-preset|0|stdout|^Usage: bash scripts/run-tests.sh|run_tests|default --help
run-tests-unknown-option|2|stderr|^run-tests.sh: unknown option: --bogus$|run_tests|--bogus
run-tests-unknown-short-option|2|stderr|^run-tests.sh: unknown option: -x$|run_tests|-x
run-tests-unknown-preset|2|stderr|^run-tests.sh: unknown preset: bogus$|run_tests|bogus
run-tests-preset-in-capitals|2|stderr|^run-tests.sh: unknown preset: Default$|run_tests|Default
run-tests-unknown-preset-after-a-good-one|2|stderr|^run-tests.sh: unknown preset: bogus$|run_tests|default bogus
run-tests-build-preset-of-the-windows-script|2|stderr|^run-tests.sh: unknown preset: windows-x64$|run_tests|windows-x64
run-tests-empty-preset|2|stderr|^run-tests.sh: unknown preset: ''$|run_tests|''
run-windows-tests-help|0|stdout|^Usage: bash scripts/run-windows-tests.sh \[-- CTEST-ARGUMENTS\.\.\.\]$|run_windows_tests|--help
run-windows-tests-h|0|stdout|^Usage: bash scripts/run-windows-tests.sh|run_windows_tests|-h
run-windows-tests-argument|2|stderr|^run-windows-tests.sh: unexpected argument: x64$|run_windows_tests|x64
run-windows-tests-empty-then-option|2|stderr|^run-windows-tests.sh: unexpected argument: ''$|run_windows_tests|'' --bogus
run-windows-tests-ctest-argument-without-separator|2|stderr|^run-windows-tests.sh: unexpected argument: -R$|run_windows_tests|-R CitrixTest
run-tests-default|1|stderr|run-tests.sh:[0-9]+: "bash scripts/install-deps.sh" failed with status 1$|run_tests|default
run-tests-windows|1|stderr|run-tests.sh:[0-9]+: "bash scripts/install-deps.sh" failed with status 1$|run_tests|windows
run-tests-linux-i386|1|stderr|run-tests.sh:[0-9]+: "bash scripts/install-deps.sh" failed with status 1$|run_tests|linux-i386
run-tests-every-preset-named|1|stderr|run-tests.sh:[0-9]+: "bash scripts/install-deps.sh" failed with status 1$|run_tests|default windows linux-i386
run-tests-no-preset|1|stderr|run-tests.sh:[0-9]+: "bash scripts/install-deps.sh" failed with status 1$|run_tests|
CASES

# What follows "--" reaches the ctest run of the Windows script, in a tree of
# its own (the script builds and writes below its tree) where the package
# check, the builds, the DLL checks, the wine server and runner are stand-ins
# that succeed and i386 programs do not run: ctest starts once, for
# windows-x64, and notes its arguments one by one.
windows=$work/windows
mkdir -p "$windows" "$work/tree/scripts" "$work/tree/build/windows-x64"
printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/install-deps.sh"
cp "$source_dir/scripts/report-failure.sh" "$work/tree/scripts/"
sed "s|/usr/lib/wine/wineserver64|$windows/wineserver|" "$run_windows_tests" \
    >"$work/tree/scripts/run-windows-tests.sh"
if grep -q /usr/lib/wine "$work/tree/scripts/run-windows-tests.sh" ||
    ! grep -qF "$windows/wineserver" "$work/tree/scripts/run-windows-tests.sh"; then
    fail run-windows-tests-ctest-arguments "the copy of run-windows-tests.sh would start the real wine server"
    exit 1
fi
echo "CMAKE_CROSSCOMPILING_EMULATOR:STRING=$windows/wine" >"$work/tree/build/windows-x64/CMakeCache.txt"
for program in cmake wineserver wine x86_64-w64-mingw32-objdump; do
    printf '#!/bin/sh\nexit 0\n' >"$windows/$program"
done
printf '#!/bin/sh\necho "DLL Name: libmorvane-ordavis-windows.dll"\n' >"$windows/i686-w64-mingw32-objdump"
printf '#!/bin/sh\nexit 1\n' >"$windows/gcc"
cat >"$windows/ctest" <<STUB
#!/bin/sh
{ printf ctest; printf ' [%s]' "\$@"; echo; } >>"$work/ctest"
STUB
chmod +x "$windows"/*
while IFS='|' read -r name arguments wanted; do
    eval "words=($arguments)"
    expect "$name" 0 stdout '' -- \
        env PATH="$windows:$PATH" bash "$work/tree/scripts/run-windows-tests.sh" "${words[@]}"
    got=$(cat "$work/ctest" 2>/dev/null)
    if [ "$got" != "$wanted" ]; then
        fail "$name" "started '${got//$'\n'/; }' (wanted '$wanted')"
    fi
    rm -f "$work/ctest"
done <<'CASES'
run-windows-tests-ctest-arguments|-- -R CitrixSession|ctest [--preset] [windows-x64] [-R] [CitrixSession]
run-windows-tests-ctest-option-like-its-own|-- --help|ctest [--preset] [windows-x64] [--help]
CASES

# The dependency script, with the package tools answering as on a machine
# where every package is installed for amd64 and for i386 (as the i386
# packages leave pkg-config, libssl-dev and the like), those of architecture
# "all" (fonts-dejavu-core, googletest, junit5, mingw-w64) as "all", except
# those named in NOT_INSTALLED: it must start no apt-get, sudo, dpkg
# --add-architecture or localedef when all is present, and ask for just the
# missing ones.
packages=$work/packages
mkdir -p "$packages"
cat >"$packages/dpkg-query" <<'STUB'
#!/usr/bin/env bash
# dpkg-query -W -f=FORMAT NAME...: FORMAT filled in for each installed
# architecture of each NAME (amd64 and i386 for a plain name, "all" for a
# package of that architecture, its own for NAME:ARCH), "not-installed" for
# those in NOT_INSTALLED.
format=${2#-f=}
for name in "${@:3}"; do
  case "$name" in
  *:*) architectures=${name#*:} name=${name%%:*} ;;
  fonts-dejavu-core | googletest | junit5 | mingw-w64) architectures=all ;;
  *) architectures="amd64 i386" ;;
  esac
  for architecture in $architectures; do
    status="install ok installed"
    for absent in $NOT_INSTALLED; do
      if [ "$absent" = "$name:$architecture" ]; then status="unknown ok not-installed"; fi
    done
    line=${format//'${Package}'/$name}
    line=${line//'${Architecture}'/$architecture}
    line=${line//'${Status}'/$status}
    printf '%b' "$line"
  done
done
STUB
cat >"$packages/dpkg" <<'STUB'
#!/bin/sh
case "$1" in
--print-architecture) echo amd64 ;;
--print-foreign-architectures) echo i386 ;;
*) echo "dpkg $*" >>"$STARTED"; exit 1 ;;
esac
STUB
printf '#!/bin/sh\nprintf "C\\nC.utf8\\nde_DE.utf8\\nPOSIX\\n"\n' >"$packages/locale"
# apt-get notes what it was asked and succeeds; sudo notes itself and runs
# the rest; localedef is never wanted, the comma locale being there.
printf '#!/bin/sh\necho "apt-get $*" >>"$STARTED"\n' >"$packages/apt-get"
printf '#!/bin/sh\necho "sudo $*" >>"$STARTED"\nexec "$@"\n' >"$packages/sudo"
printf '#!/bin/sh\necho "localedef $*" >>"$STARTED"\nexit 1\n' >"$packages/localedef"
chmod +x "$packages"/*

# Every argument is refused (--help aside) before anything starts, although a
# package is missing: no apt-get, no sudo.
command_line_cases PATH="$packages:$PATH" STARTED="$work/started" NOT_INSTALLED=libssl-dev:amd64 <<'CASES'
install-deps-help|0|stdout|^Usage: bash scripts/install-deps.sh$|install_deps|--help
install-deps-h|0|stdout|^Usage: bash scripts/install-deps.sh$|install_deps|-h
install-deps-unknown-option|2|stderr|^install-deps.sh: unknown option: --bogus$|install_deps|--bogus
install-deps-unknown-short-option|2|stderr|^install-deps.sh: unknown option: -x$|install_deps|-x
install-deps-empty-argument|2|stderr|^install-deps.sh: unknown argument: ''$|install_deps|''
install-deps-preset-name|2|stderr|^install-deps.sh: unknown argument: default$|install_deps|default
CASES

export STARTED=$work/installing
expect install-deps-all-present 0 stdout '' -- \
    env PATH="$packages:$PATH" NOT_INSTALLED="" bash "$install_deps"
if [ -s "$work/stdout" ] || [ -s "$work/stderr" ]; then
    fail install-deps-all-present "printed: $(cat "$work/stdout" "$work/stderr")"
fi
if [ -s "$STARTED" ]; then
    fail install-deps-all-present "started $(cat "$STARTED")"
fi
rm -f "$STARTED"

# One missing, of either kind: it alone is asked for.
for absent in libssl-dev:amd64 libssl-dev:i386; do
    wanted=${absent%:amd64}
    expect "install-deps-missing-$absent" 0 stdout "^Installing: $wanted\$" -- \
        env PATH="$packages:$PATH" NOT_INSTALLED="$absent" bash "$install_deps"
    asked=$(grep -E '^apt-get install ' "$STARTED" 2>/dev/null)
    if ! [[ "$asked" =~ ^apt-get\ install(\ -[^ ]+)*\ $wanted$ ]]; then
        fail "install-deps-missing-$absent" "asked apt-get for '${asked#apt-get install }'"
    fi
    rm -f "$STARTED"
done

finish
