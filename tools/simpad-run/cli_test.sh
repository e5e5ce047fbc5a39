#!/usr/bin/env bash
# The command line of simpad-run: help, every mistake named, reported
# playback trouble and a display picture that cannot be saved.
#
#   cli_test.sh [RUNNER...] SIMPAD_RUN
#
# simpad-run comes with the words that start it (an emulator in a cross
# build, none natively).
set -uo pipefail
simpad_run=("$@")
source "$(dirname "$0")/../../tests/support/cli_expect.sh"

expect help 0 stdout 'Playback file: one raw input report per line' -- "${simpad_run[@]}" --help
expect help-usage 0 stdout '^usage: simpad-run' -- "${simpad_run[@]}" --help
expect pads-0 2 stderr "^simpad-run: --pads needs a number from 1 to 16, not '0'" -- \
    "${simpad_run[@]}" --pads 0 -- true
expect pads-17 2 stderr "not '17'" -- "${simpad_run[@]}" --pads 17 -- true
expect pads-3x 2 stderr "not '3x'" -- "${simpad_run[@]}" --pads 3x -- true
expect unknown-option 2 stderr "^simpad-run: unknown option '--pad'" -- "${simpad_run[@]}" --pad 2 -- true
expect missing-value 2 stderr '^simpad-run: --playback needs a value' -- "${simpad_run[@]}" --playback
expect no-program 2 stderr 'no PROGRAM' -- "${simpad_run[@]}" --pads 2
expect no-program-after-dashes 2 stderr 'no PROGRAM after --' -- "${simpad_run[@]}" --
expect program-without-dashes 2 stderr "'true' comes before --" -- "${simpad_run[@]}" true
expect mistake-hint 2 stderr "Try 'simpad-run --help'" -- "${simpad_run[@]}" --bogus

printf '02 01 f4 01 dc 00 01\n02 01 f4 01\n' >"$work/short.txt"
expect short-line 2 stderr 'short.txt:2: report 2 has 7 bytes, the line has 4' -- \
    "${simpad_run[@]}" --playback "$work/short.txt" -- true
printf '# comment\n\n09 01 02\n' >"$work/unknown.txt"
expect unknown-report 2 stderr 'unknown.txt:3: report 9 is not an input report of the pad' -- \
    "${simpad_run[@]}" --playback "$work/unknown.txt" -- true
printf '02 01 f4 01 dc 00 01\n' >"$work/good.txt"
expect playback-never-started 0 stderr 'the playback of .*good.txt did not start: true never opened the pad' -- \
    "${simpad_run[@]}" --playback "$work/good.txt" -- true
expect display-not-saved 1 stderr "^simpad-run: cannot write $work/missing/pad.png: No such file or directory" -- \
    "${simpad_run[@]}" --save-display "$work/missing/pad.png" -- true
expect display-not-saved-keeps-failure 3 stderr 'cannot write' -- \
    "${simpad_run[@]}" --save-display "$work/missing/pad.png" -- sh -c 'exit 3'
expect display-saved 0 stdout '' -- "${simpad_run[@]}" --save-display "$work/pad.png" -- true
[ -s "$work/pad.png" ] || fail display-saved "no picture"
expect exit-status 5 stdout '' -- "${simpad_run[@]}" -- sh -c 'exit 5'

finish
