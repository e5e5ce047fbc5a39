#!/usr/bin/env bash
# The command line of simpad-run: help, every mistake named (outside text
# shown short and with its unprintable bytes escaped), reported playback
# trouble (a folder, a pad never opened), files in the options refused with
# their reason (a missing or empty playback file, a missing control FIFO, a
# control path that is no FIFO), a display picture that is no PNG or cannot
# be saved (refused before the program runs when its name or path is wrong
# or names no regular file; written through a link), control lines (a long
# one cut) and an end with the program's, whatever the control pipe holds.
#
#   cli_test.sh [RUNNER...] SIMPAD_RUN
#
# simpad-run comes with the words that start it (an emulator in a cross
# build, none natively).
set -uo pipefail
simpad_run=("$@")
source "$(dirname "$0")/../../tests/harness/support/cli_expect.sh"

expect help 0 stdout 'Playback file: one raw input report per line' -- "${simpad_run[@]}" --help
expect help-usage 0 stdout '^usage: simpad-run' -- "${simpad_run[@]}" --help
for command in 'input N HEX' 'unplug N' 'replug N' 'initialising N R'; do
    expect "help-control-$command" 0 stdout "^ +$command " -- "${simpad_run[@]}" --help
done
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
for option in --playback --control; do
    expect "empty-name$option" 2 stderr "^simpad-run: $option needs a file name, not ''\$" -- \
        "${simpad_run[@]}" "$option" '' -- true
done
# Words echoed in a message are cut to 80 characters, with unprintable bytes
# escaped.
long=$(printf 'x%.0s' {1..200})
expect echo-cut 2 stderr "^simpad-run: --pads needs a number from 1 to 16, not '${long:0:77}\.\.\.'\$" -- \
    "${simpad_run[@]}" --pads "$long" -- true
expect echo-escaped 2 stderr "^simpad-run: unknown option '--pad\\\\x1b\\[2J'\$" -- \
    "${simpad_run[@]}" $'--pad\e[2J' 2 -- true

printf '02 01 f4 01 dc 00 01\n02 01 f4 01\n' >"$work/short.txt"
expect short-line 2 stderr 'short.txt:2: report 2 has 7 bytes, the line has 4' -- \
    "${simpad_run[@]}" --playback "$work/short.txt" -- true
printf '# comment\n\n09 01 02\n' >"$work/unknown.txt"
expect unknown-report 2 stderr 'unknown.txt:3: report 9 is not an input report of the pad' -- \
    "${simpad_run[@]}" --playback "$work/unknown.txt" -- true
printf '02 01 f4 01 dc 00 01\n' >"$work/good.txt"
expect playback-never-started 0 stderr 'the playback of .*good.txt did not start: true never opened the pad' -- \
    "${simpad_run[@]}" --playback "$work/good.txt" -- true
expect playback-folder 2 stderr "^simpad-run: $work is a folder, not a playback file\$" -- \
    "${simpad_run[@]}" --playback "$work" -- touch "$work/ran-folder"
[ ! -e "$work/ran-folder" ] || fail playback-folder "the program ran"
# A file named in the options that cannot be used is refused, with the
# reason, before the program runs (a missing FIFO with how to make it).
echo plain >"$work/plain"
printf '# nothing yet\n\n' >"$work/no-reports.txt"
for refused in "playback-missing|--playback|$work/nonexistent|cannot read $work/nonexistent: No such file or directory" \
    "playback-empty|--playback|/dev/null|/dev/null has no input reports" \
    "playback-no-reports|--playback|$work/no-reports.txt|$work/no-reports.txt has no input reports" \
    "control-missing|--control|$work/no-fifo|cannot open $work/no-fifo: No such file or directory; make the FIFO first: mkfifo $work/no-fifo" \
    "control-regular-file|--control|$work/plain|$work/plain is not a FIFO; --control reads commands from one \(made with mkfifo\)" \
    "control-folder|--control|$work|$work is not a FIFO; --control reads commands from one \(made with mkfifo\)"; do
    IFS='|' read -r name option path message <<<"$refused"
    expect "$name" 2 stderr "^simpad-run: $message\$" -- \
        "${simpad_run[@]}" "$option" "$path" -- touch "$work/ran-$name"
    [ ! -e "$work/ran-$name" ] || fail "$name" "the program ran"
done
[ "$(cat "$work/plain")" = plain ] || fail control-regular-file "changed the file"
# With more pads, a program that opened another pad is told so. (A program
# of this machine under the emulator of a cross build does not reach the
# pads: natively only.)
if [ ${#simpad_run[@]} -eq 1 ]; then
    open_pad=(python3 -c 'import fcntl, os, sys; fcntl.ioctl(os.open(sys.argv[1], os.O_RDWR), 0x80044801, bytearray(4))')
    expect playback-other-pad 0 stderr "did not start: python3 opened /dev/hidraw1, not the first pad \(/dev/hidraw0\), which it plays into\$" -- \
        "${simpad_run[@]}" --pads 2 --playback "$work/good.txt" -- "${open_pad[@]}" /dev/hidraw1
    expect playback-no-pad 0 stderr "did not start: true never opened the first pad \(/dev/hidraw0\), which it plays into\$" -- \
        "${simpad_run[@]}" --pads 2 --playback "$work/good.txt" -- true
fi
# The picture is a PNG: another name is refused before the program runs.
expect display-not-png 2 stderr "^simpad-run: --save-display saves a PNG picture: its file name ends in .png, not '$work/out.txt'\$" -- \
    "${simpad_run[@]}" --save-display "$work/out.txt" -- touch "$work/ran-not-png"
[ ! -e "$work/ran-not-png" ] && [ ! -e "$work/out.txt" ] || fail display-not-png "the program ran or the file was written"
# A picture path that cannot be written is refused before the program runs.
expect display-path-refused 2 stderr "^simpad-run: cannot write $work/missing/pad.png: No such file or directory" -- \
    "${simpad_run[@]}" --save-display "$work/missing/pad.png" -- touch "$work/ran"
[ ! -e "$work/ran" ] || fail display-path-refused "the program ran"
# The check changes no file: a new one is removed, an old one kept. (Under
# a user-mode emulator a missing program is only seen when its child ends,
# so simpad-run cannot tell that it never started: natively only.)
if [ ${#simpad_run[@]} -eq 1 ]; then
    echo old >"$work/old.png"
    for picture in new old; do
        expect "display-path-checked-$picture" 127 stderr 'cannot start' -- \
            "${simpad_run[@]}" --save-display "$work/$picture.png" -- "$work/no-such-program"
    done
    [ ! -e "$work/new.png" ] || fail display-path-checked-new "left a file"
    [ "$(cat "$work/old.png")" = old ] || fail display-path-checked-old "changed the file"
fi
# Only a regular file is written over: a FIFO (which would hold simpad-run
# until a reader came, here one is there), a device or a folder is refused
# before the program runs.
mkfifo "$work/fifo.png"
exec 4<>"$work/fifo.png"
ln -s /dev/full "$work/full.png"
mkdir "$work/folder.png"
for picture in fifo full folder; do
    expect "display-not-regular-$picture" 2 stderr \
        "^simpad-run: $work/$picture.png is not a regular file; --save-display saves the picture into one\$" -- \
        "${simpad_run[@]}" --save-display "$work/$picture.png" -- touch "$work/ran-$picture"
    [ ! -e "$work/ran-$picture" ] || fail "display-not-regular-$picture" "the program ran"
done
exec 4>&-
# A link to a file not there yet: the check leaves it alone, the picture
# goes through it.
mkdir "$work/linked"
ln -s target.png "$work/linked/link.png"
if [ ${#simpad_run[@]} -eq 1 ]; then
    expect display-link-checked 127 stderr 'cannot start' -- \
        "${simpad_run[@]}" --save-display "$work/linked/link.png" -- "$work/no-such-program"
    [ -L "$work/linked/link.png" ] && [ ! -e "$work/linked/target.png" ] ||
        fail display-link-checked "removed the link or made its target"
fi
expect display-through-link 0 stdout '' -- "${simpad_run[@]}" --save-display "$work/linked/link.png" -- true
[ -L "$work/linked/link.png" ] && [ -s "$work/linked/target.png" ] ||
    fail display-through-link "the picture did not go through the link"
# A picture that cannot be saved when the program has ended: its folder is
# gone, or the disk is full (every write and the close are checked).
mkdir "$work/gone"
expect display-not-saved 1 stderr "^simpad-run: cannot write $work/gone/pad.png: No such file or directory" -- \
    "${simpad_run[@]}" --save-display "$work/gone/pad.png" -- rmdir "$work/gone"
mkdir "$work/gone"
expect display-not-saved-keeps-failure 3 stderr 'cannot write' -- \
    "${simpad_run[@]}" --save-display "$work/gone/pad.png" -- sh -c 'rmdir "$1"; exit 3' sh "$work/gone"
expect display-disk-full 1 stderr "^simpad-run: cannot write $work/late.png: No space left on device\$" -- \
    "${simpad_run[@]}" --save-display "$work/late.png" -- ln -s /dev/full "$work/late.png"
expect display-saved 0 stdout '' -- "${simpad_run[@]}" --save-display "$work/pad.png" -- true
[ -s "$work/pad.png" ] || fail display-saved "no picture"
expect exit-status 5 stdout '' -- "${simpad_run[@]}" -- sh -c 'exit 5'

# Control lines: each one that is no command is named with what is wrong;
# the good ones (both ways of writing a report among them) pass silently.
mkfifo "$work/control"
exec 3<>"$work/control"
cat >&3 <<'LINES'
input 0 02 01 e8 03 58 02 01
input 1 0201e803580201
initialising 1 3

unplug 1
replug 1
input 9 02 01 e8 03 58 02 01
input 0 02 01 e8
input 0 02 01 e8 03 58 02 zz
unplug
unplug 0 now
initialising 0 soon
press 0
LINES
expect control-lines 0 stderr '' -- "${simpad_run[@]}" --pads 2 --control "$work/control" -- true
exec 3>&-
grep '^simpad-run:' "$work/stderr" >"$work/said"
cat >"$work/wanted" <<'SAID'
simpad-run: control line 'input 9 02 01 e8 03 58 02 01': there is no pad 9; there are 2 pads, numbers 0 to 1
simpad-run: control line 'input 0 02 01 e8': report 2 has 7 bytes, the line has 3
simpad-run: control line 'input 0 02 01 e8 03 58 02 zz': not hexadecimal bytes: zz
simpad-run: control line 'unplug': unplug needs a pad number
simpad-run: control line 'unplug 0 now': unplug takes only a pad number
simpad-run: control line 'initialising 0 soon': initialising needs a pad number and a number of status reads
simpad-run: control line 'press 0': unknown command 'press' (input, unplug, replug, initialising)
SAID
diff "$work/wanted" "$work/said" || fail control-lines "not the messages wanted"

# A line longer than 64 KiB is named by its number, cut and skipped; the
# next ones are read. The program ends when the report of the last line
# reaches it (natively only: see above).
if [ ${#simpad_run[@]} -eq 1 ]; then
    { printf 'unplug 0 now\n'; printf 'x%.0s' {1..70000}; printf '\n\e[31mpress 0\ninput 0 02 01 e8 03 58 02 01\n'; } >"$work/control" &
    writer=$!
    read_report=(python3 -c 'import os; os.read(os.open("/dev/hidraw0", os.O_RDONLY), 64)')
    expect control-long-line 0 stderr '' -- "${simpad_run[@]}" --control "$work/control" -- "${read_report[@]}"
    kill "$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
    grep '^simpad-run:' "$work/stderr" >"$work/said"
    cat >"$work/wanted" <<SAID
simpad-run: control line 'unplug 0 now': unplug takes only a pad number
simpad-run: control line 2 is longer than 65536 bytes, cut and skipped: '${long:0:77}...'
simpad-run: control line '\x1b[31mpress 0': unknown command '\x1b[31mpress' (input, unplug, replug, initialising)
SAID
    diff "$work/wanted" "$work/said" || fail control-long-line "not the messages wanted"
fi

# simpad-run ends with its program, however much the control pipe holds:
# here a pipe made to hold 1 MiB of blank lines, kept full by a writer that
# never stops (within a limit stretched for slow runs, not to wait forever
# when it does not end).
patience=$((30 * ${MORVANE_TEST_SLOWDOWN:-1}))
exec 5<>"$work/control"
python3 -c 'import fcntl; fcntl.fcntl(5, fcntl.F_SETPIPE_SZ, 1 << 20)'
head -c $((1 << 20)) /dev/zero | tr '\0' '\n' >&5
yes '' >&5 &
writer=$!
expect control-endless-writer 0 stdout '' -- \
    timeout "$patience" "${simpad_run[@]}" --control "$work/control" -- true
kill "$writer"
wait "$writer" 2>/dev/null
exec 5>&-

finish
