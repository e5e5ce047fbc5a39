#!/usr/bin/env bash
# The command line of the signature capture examples (C and Java): help,
# refused arguments, a pad chosen by path, an output checked before the
# signer signs, and each way a capture ends with its message and exit
# status: the OK button (saved), Cancel (discarded), the time-out, the pad
# unplugged. Every example prints the same count for the same recording.
#
#   cli_test.sh RECORDING [RUNNER...] SIMPAD_RUN -- EXAMPLE... [-- EXAMPLE...]
#
# Each program comes with the words that start it (an emulator in a cross
# build or the Java launcher, none natively).
set -uo pipefail
recording=$1
shift
simpad_run=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do simpad_run+=("$1"); shift; done
source "$(dirname "$0")/../tests/harness/support/cli_expect.sh"

# The recording with its closing tap on "Cancel" (region 3) instead of "OK".
head -n -2 "$recording" >"$work/cancel.txt"
printf '02 01 d8 0e 74 04 03\n02 00 d8 0e 74 04 03\n' >>"$work/cancel.txt"
# Pen input with no button at the end.
awk '!/^#/ && ++lines <= 3' "$recording" >"$work/pen.txt"
mkfifo "$work/control" "$work/output"

# The pen-down positions of the recording, as each example counts them.
counts=()

# unplugged NAME EXAMPLE...: signs with pen input from the playback, then one
# more report typed into the control pipe (blank-separated, as in a playback
# file), then pulls the pad out. Each step waits for the example to show the
# report before.
# shows PATTERN: reads the example's output (descriptor 4) into
# $work/stdout until a line matches.
shows() {
    local line
    while IFS= read -r -t 30 line <&4; do
        echo "$line" >>"$work/stdout"
        [[ $line =~ $1 ]] && return 0
    done
    return 1
}

unplugged() {
    local name=$1 status failures_before=$failures
    shift
    exec 3<>"$work/control"
    "${simpad_run[@]}" --control "$work/control" --playback "$work/pen.txt" -- \
        "$@" "$work/unplugged" 20 >"$work/output" 2>"$work/stderr" &
    local pid=$!
    exec 4<"$work/output"
    : >"$work/stdout"
    shows '^pen +x= +500 y= +220 down' || fail "$name" "no pen line for the playback"
    echo 'input 0 02 01 e8 03 58 02 01' >&3
    shows '^pen +x= +1000 y= +600 down' || fail "$name" "the typed report did not arrive"
    echo 'unplug 0' >&3
    cat <&4 >>"$work/stdout"
    wait "$pid"
    status=$?
    exec 3>&- 4<&-
    [ "$status" -eq 1 ] || fail "$name" "status $status (wanted 1)"
    grep -qx 'The pad was unplugged or stopped answering: 4 pen-down positions discarded, nothing saved\.' \
        "$work/stderr" || fail "$name" "no line saying that the pad was unplugged"
    grep -qx 'Problem reading from the device (5): Input/output error' "$work/stderr" ||
        fail "$name" "no line with the library's text"
    grep -q 'Exception' "$work/stderr" && fail "$name" "an exception"
    [ ! -e "$work/unplugged" ] || fail "$name" "wrote the signature"
    if [ "$failures" -eq "$failures_before" ]; then
        echo "ok   $name"
    else
        echo "--- stdout"; cat "$work/stdout"; echo "--- stderr"; cat "$work/stderr"
    fi
}

while [ $# -gt 0 ]; do
    shift  # --
    example=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do example+=("$1"); shift; done
    program=$(basename "${example[-1]}")
    out="$work/$program"
    mkdir "$out"

    expect "$program-help" 0 stdout "^usage: $program \[--pad PATH\] \[[A-Z]+\.[a-z]+\] \[SECONDS\]" -- \
        "${example[@]}" --help
    grep -q '^  3  "Cancel" was pressed: the signature was discarded' "$work/stdout" ||
        fail "$program-help" "no exit status for Cancel"
    [ ! -e --help ] || fail "$program-help" "wrote a file named --help"
    for seconds in abc 0 -5 3x 99999999999; do
        expect "$program-seconds-$seconds" 1 stderr "SECONDS must be a whole number from 1 to 86400, not \"$seconds\"\$" -- \
            "${example[@]}" "$out/s" "$seconds"
        grep -q 'Exception' "$work/stderr" && fail "$program-seconds-$seconds" "an exception"
    done
    expect "$program-unknown-option" 1 stderr 'unknown option --bogus' -- "${example[@]}" --bogus
    expect "$program-pad-without-path" 1 stderr '--pad needs the path of a pad, for example --pad /dev/hidraw0$' -- \
        "${example[@]}" --pad
    for extra in "a 3 more" "a b c"; do
        # shellcheck disable=SC2086 # the words of the case
        expect "$program-too-many-$extra" 1 stderr 'too many arguments' -- "${example[@]}" $extra
        grep -q 'SECONDS must be' "$work/stderr" && fail "$program-too-many-$extra" "named a bad SECONDS"
    done

    expect "$program-unwritable" 1 stderr "^Cannot write $out/missing/s: No such file or directory\$" -- \
        "${simpad_run[@]}" --playback "$recording" -- "${example[@]}" "$out/missing/s" 20
    grep -q 'pad(s) found' "$work/stdout" && fail "$program-unwritable" "started the capture"

    expect "$program-signed" 0 stdout "^[0-9]+ pen-down positions; signature saved as $out/signed\$" -- \
        "${simpad_run[@]}" --playback "$recording" -- "${example[@]}" "$out/signed" 20
    grep -q '^Morvane Simulated Pad' "$work/stdout" || fail "$program-names" "no line naming the pad"
    [ -s "$out/signed" ] || fail "$program-signed" "no signature"
    counts+=("$(grep -Eo '^[0-9]+ pen-down positions' "$work/stdout")")

    echo old >"$out/kept"
    expect "$program-cancel" 3 stdout '^Cancelled on the pad: [0-9]+ pen-down positions discarded, nothing saved$' -- \
        "${simpad_run[@]}" --playback "$work/cancel.txt" -- "${example[@]}" "$out/kept" 20
    grep -q '^button  pressed: region 3 "Cancel"$' "$work/stdout" || fail "$program-cancel" "no Cancel line"
    [ "$(cat "$out/kept")" = old ] || fail "$program-cancel" "changed the file"
    counts+=("$(grep -Eo '[0-9]+ pen-down positions' "$work/stdout")")

    expect "$program-time-out" 2 stdout '^No button was pressed before the time-out \(1 s\): 3 pen-down positions discarded, nothing saved$' -- \
        "${simpad_run[@]}" --pads 2 --playback "$work/pen.txt" -- "${example[@]}" --pad /dev/hidraw0 "$out/late" 1
    [ ! -e "$out/late" ] || fail "$program-time-out" "wrote the signature"

    expect "$program-chosen-pad" 2 stdout '^2 pad\(s\) found; using /dev/hidraw1$' -- \
        "${simpad_run[@]}" --pads 2 -- "${example[@]}" --pad /dev/hidraw1 "$out/none" 1
    expect "$program-unknown-pad" 1 stderr '^No signature pad at /dev/hidraw7; the pads found are:' -- \
        "${simpad_run[@]}" --pads 2 -- "${example[@]}" --pad /dev/hidraw7 "$out/none"
    [ ! -e "$out/none" ] || fail "$program-chosen-pad" "wrote a signature"

    unplugged "$program-unplugged" "${example[@]}"
done

# Saved and cancelled, by every example: one count.
if [ "$(printf '%s\n' "${counts[@]}" | sort -u | wc -l)" -ne 1 ]; then
    fail same-count "the counts differ: ${counts[*]}"
fi

finish
