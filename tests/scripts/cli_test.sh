#!/usr/bin/env bash
# The command lines of scripts/run-tests.sh and scripts/run-windows-tests.sh:
# --help prints the usage on standard output, exits 0 and starts nothing (no
# package check, no configure, no build); a wrong argument is named on
# standard error with the usage, status 2, and starts nothing either.
#
#   cli_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
source "$source_dir/tests/harness/support/cli_expect.sh"

# Every program the scripts start first is replaced by one that only notes
# that it was started.
stubs=$work/stubs
mkdir -p "$stubs"
for program in cmake ctest ninja dpkg dpkg-query apt-get sudo localedef gcc \
    x86_64-w64-mingw32-objdump i686-w64-mingw32-objdump; do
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
while IFS='|' read -r name status stream pattern script arguments; do
    # shellcheck disable=SC2086
    expect "$name" "$status" "$stream" "$pattern" -- \
        env PATH="$stubs:$PATH" bash "${!script}" $arguments
    started_nothing "$name"
done <<'CASES'
run-tests-help|0|stdout|^Usage: bash scripts/run-tests.sh \[PRESET\.\.\.\]$|run_tests|--help
run-tests-h|0|stdout|^Usage: bash scripts/run-tests.sh|run_tests|-h
run-tests-help-after-preset|0|stdout|^Usage: bash scripts/run-tests.sh|run_tests|default --help
run-tests-unknown-option|2|stderr|^run-tests.sh: unknown option: --bogus$|run_tests|--bogus
run-windows-tests-help|0|stdout|^Usage: bash scripts/run-windows-tests.sh$|run_windows_tests|--help
run-windows-tests-h|0|stdout|^Usage: bash scripts/run-windows-tests.sh$|run_windows_tests|-h
run-windows-tests-argument|2|stderr|^run-windows-tests.sh: unexpected argument: x64$|run_windows_tests|x64
CASES

finish
