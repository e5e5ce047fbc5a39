#!/usr/bin/env bash
# The command line of signature_capture: help, refused arguments, a pad
# chosen by path, a failed write that says why, and no claim of a saved
# signature when nothing was signed.
#
#   cli_test.sh RECORDING [RUNNER...] SIMPAD_RUN -- [RUNNER...] SIGNATURE_CAPTURE
#
# Each program comes with the words that start it (an emulator in a cross
# build, none natively).
set -uo pipefail
recording=$1
shift
simpad_run=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do simpad_run+=("$1"); shift; done
shift
capture=("$@")
source "$(dirname "$0")/../tests/support/cli_expect.sh"

expect help 0 stdout '^usage: signature_capture \[--pad PATH\] \[PICTURE.bmp\] \[SECONDS\]' -- \
    "${capture[@]}" --help
[ ! -e --help ] || fail help "wrote a picture named --help"
for seconds in abc 0 -5 3x 99999999999; do
    expect "seconds-$seconds" 1 stderr "SECONDS must be a whole number from 1 to 86400, not \"$seconds\"" -- \
        "${capture[@]}" "$work/s.bmp" "$seconds"
done
expect unknown-option 1 stderr 'unknown option --bogus' -- "${capture[@]}" --bogus
expect too-many 1 stderr 'too many arguments' -- "${capture[@]}" a.bmp 3 more

expect write-fails 1 stderr "^Cannot write $work/missing/s.bmp: No such file or directory" -- \
    "${simpad_run[@]}" --playback "$recording" -- "${capture[@]}" "$work/missing/s.bmp" 20
expect signed 0 stdout "signature saved as $work/signed.bmp" -- \
    "${simpad_run[@]}" --playback "$recording" -- "${capture[@]}" "$work/signed.bmp" 20
grep -q '^Morvane Simulated Pad$' "$work/stdout" || fail names "no line 'Morvane Simulated Pad'"
[ -s "$work/signed.bmp" ] || fail signed "no picture"

expect chosen-pad 2 stdout '^2 pad\(s\) found; using /dev/hidraw1$' -- \
    "${simpad_run[@]}" --pads 2 -- "${capture[@]}" --pad /dev/hidraw1 "$work/none.bmp" 1
grep -q 'no signature was captured, nothing saved' "$work/stdout" ||
    fail nothing-signed "no line saying that nothing was saved"
if grep -q 'signature saved' "$work/stdout" || [ -e "$work/none.bmp" ]; then
    fail nothing-signed "claims a saved signature"
fi
expect unknown-pad 1 stderr '^No signature pad at /dev/hidraw7; the pads found are:' -- \
    "${simpad_run[@]}" --pads 2 -- "${capture[@]}" --pad /dev/hidraw7

finish
