#!/usr/bin/env bash
# The command line of simpad-run: help, every mistake named (outside text
# shown short and with its unprintable bytes escaped, paths and program
# names too), reported playback trouble (a folder, a pad never opened),
# files in the options refused with their reason (a missing or empty
# playback file, one that is no regular file or has a line too long, a
# missing control FIFO, a control path that is no FIFO, a control FIFO or a
# playback file of another user or that others may write), a display
# picture that is no PNG or cannot be saved (refused before the program
# runs when its name or path is wrong, names no regular file, leads into
# /dev or /sys or through another user's link in a shared folder; written
# through a link; an old picture kept whole when the new one fails),
# control lines (a long one cut; those still waiting when the program ends
# dropped), an end with the program's (126 or 127 for one that cannot
# start), whatever the control pipe holds, and a stopping signal passed on
# to the program, with the testbed removed (a picture skipped for it said);
# a TMPDIR without room for the testbed or too long for it, and too few
# descriptors or processes, said before the program starts, with nothing
# left in TMPDIR.
#
#   cli_test.sh [RUNNER...] SIMPAD_RUN
#
# simpad-run comes with the words that start it (an emulator in a cross
# build, none natively).
set -uo pipefail
simpad_run=("$@")
source "$(dirname "$0")/../../tests/harness/support/cli_expect.sh"
# Waits for what is bound to happen are limited (not to wait forever when
# it does not), stretched for slow runs.
slowdown=${MORVANE_TEST_SLOWDOWN:-1}
patience=$((30 * slowdown))
native() { [ ${#simpad_run[@]} -eq 1 ]; }
# The files the test makes are writable by the user alone, as simpad-run
# wants a control FIFO and a playback file to be, whatever umask the
# test was started with.
umask 022

expect help 0 stdout 'Playback file: one raw input report per line' -- "${simpad_run[@]}" --help
expect help-usage 0 stdout '^usage: simpad-run' -- "${simpad_run[@]}" --help
expect help-replaced 0 stdout 'place, so other hard links to the old$' -- "${simpad_run[@]}" --help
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
# The last line needs no newline of its own: it is a report all the same.
printf '02 01 f4 01 dc 00 01' >"$work/no-newline.txt"
expect playback-last-line-without-newline 0 stderr 'the playback of .*no-newline.txt did not start: true never opened the pad' -- \
    "${simpad_run[@]}" --playback "$work/no-newline.txt" -- true
expect playback-folder 2 stderr "^simpad-run: $work is a folder, not a playback file\$" -- \
    "${simpad_run[@]}" --playback "$work" -- touch "$work/ran-folder"
[ ! -e "$work/ran-folder" ] || fail playback-folder "the program ran"
# A file named in the options that cannot be used is refused, with the
# reason, before the program runs (a missing FIFO with how to make it).
echo plain >"$work/plain"
: >"$work/empty.txt"
printf '# nothing yet\n\n' >"$work/no-reports.txt"
for refused in "playback-missing|--playback|$work/nonexistent|cannot read $work/nonexistent: No such file or directory" \
    "playback-empty|--playback|$work/empty.txt|$work/empty.txt has no input reports" \
    "playback-no-reports|--playback|$work/no-reports.txt|$work/no-reports.txt has no input reports" \
    "control-missing|--control|$work/no-fifo|cannot open $work/no-fifo: No such file or directory; make the FIFO first: mkfifo -m 600 $work/no-fifo" \
    "control-regular-file|--control|$work/plain|$work/plain is not a FIFO; --control reads commands from one \(made with mkfifo\)" \
    "control-folder|--control|$work|$work is not a FIFO; --control reads commands from one \(made with mkfifo\)"; do
    IFS='|' read -r name option path message <<<"$refused"
    expect "$name" 2 stderr "^simpad-run: $message\$" -- \
        "${simpad_run[@]}" "$option" "$path" -- touch "$work/ran-$name"
    [ ! -e "$work/ran-$name" ] || fail "$name" "the program ran"
done
[ "$(cat "$work/plain")" = plain ] || fail control-regular-file "changed the file"
# A control FIFO or a playback file that another user owns, or that others
# may write, would let them drive the pads (a FIFO another user made in
# /tmp under the name a recipe gives is the way in): refused, with the
# reason, before the program runs. One that only the user and the user's
# private group may write is the user's own.
mkfifo -m 622 "$work/open-fifo"
mkfifo -m 600 "$work/own-fifo"
cp "$work/good.txt" "$work/open-playback.txt"
chmod 646 "$work/open-playback.txt"
foreign_cases=("control-others-write|--control|$work/open-fifo|others may write into $work/open-fifo \(mode 0622\); --control reads commands only from a FIFO of your own that no one else may write"
    "playback-others-write|--playback|$work/open-playback.txt|others may write into $work/open-playback.txt \(mode 0646\); a playback file must be your own, and no one else's to write")
if [ "$(id -u)" -eq 0 ]; then
    # As another user would plant them: nobody's FIFO in a sticky folder all
    # may write, open to all or not (nobody may write it either way);
    # nobody's playback file; files of root's a group of others may write.
    mkdir -m 1777 "$work/shared-fifos"
    mkfifo -m 622 "$work/shared-fifos/pads"
    mkfifo -m 600 "$work/shared-fifos/private-pads"
    chown nobody "$work/shared-fifos/pads" "$work/shared-fifos/private-pads"
    cp "$work/good.txt" "$work/nobodys.txt"
    chown nobody "$work/nobodys.txt"
    mkfifo -m 620 "$work/group-fifo"
    cp "$work/good.txt" "$work/group-playback.txt"
    chmod 664 "$work/group-playback.txt"
    chgrp 4321 "$work/group-fifo" "$work/group-playback.txt"
    foreign_cases+=("control-another-user|--control|$work/shared-fifos/pads|$work/shared-fifos/pads belongs to another user; --control reads commands only from a FIFO of your own that no one else may write"
        "control-another-users-own|--control|$work/shared-fifos/private-pads|$work/shared-fifos/private-pads belongs to another user; --control reads commands only from a FIFO of your own that no one else may write"
        "playback-another-user|--playback|$work/nobodys.txt|$work/nobodys.txt belongs to another user; a playback file must be your own, and no one else's to write"
        "control-group-writes|--control|$work/group-fifo|others may write into $work/group-fifo \(mode 0620\); --control reads commands only from a FIFO of your own that no one else may write"
        "playback-group-writes|--playback|$work/group-playback.txt|others may write into $work/group-playback.txt \(mode 0664\); a playback file must be your own, and no one else's to write")
else
    echo "skip control-another-user*, playback-another-user, *-group-writes: files of another user or group need root"
fi
for refused in "${foreign_cases[@]}"; do
    IFS='|' read -r name option path message <<<"$refused"
    expect "$name" 2 stderr "^simpad-run: $message\$" -- \
        timeout -s KILL "$patience" "${simpad_run[@]}" "$option" "$path" -- touch "$work/ran-$name"
    [ ! -e "$work/ran-$name" ] || fail "$name" "the program ran"
done
# (Natively only: a program of this machine under the emulator of a cross
# build does not reach the pads.)
private_group=no
if [ "$(id -gn)" = "$(id -un)" ] && [ -z "$(getent group "$(id -gn)" | cut -d: -f4)" ]; then
    private_group=yes
fi
if native && [ "$private_group" = yes ]; then
    chmod 660 "$work/own-fifo"
    expect control-private-group 0 stdout '^opened$' -- \
        timeout -s KILL "$patience" "${simpad_run[@]}" --control "$work/own-fifo" -- echo opened
else
    echo "skip control-private-group: natively and with a group of the user's name alone"
fi

# Only a regular file is played: a FIFO (which would hold simpad-run until a
# writer came, with the signals that could end the wait blocked) or a device
# (/dev/zero never ends) is refused before the program runs.
mkfifo "$work/playback-fifo"
for refused in "fifo|$work/playback-fifo" "null|/dev/null" "zero|/dev/zero"; do
    IFS='|' read -r kind path <<<"$refused"
    expect "playback-not-regular-$kind" 2 stderr "^simpad-run: $path is not a regular file; a playback file must be one\$" -- \
        timeout -s KILL "$patience" "${simpad_run[@]}" --playback "$path" -- touch "$work/ran-playback-$kind"
    [ ! -e "$work/ran-playback-$kind" ] || fail "playback-not-regular-$kind" "the program ran"
done
# A playback line longer than 64 KiB is a mistake named by its number,
# whether a newline ends it or the end of the file does.
long_line=$(printf 'f%.0s' {1..70000})
printf '02 01 f4 01 dc 00 01\n# next\n%s\n02 01 f4 01 dc 00 01\n' "$long_line" >"$work/long-line.txt"
printf '02 01 f4 01 dc 00 01\n%s' "$long_line" >"$work/long-last.txt"
for case in "long-line|3" "long-last|2"; do
    IFS='|' read -r kind number <<<"$case"
    expect "playback-$kind" 2 stderr "^simpad-run: $work/$kind.txt:$number: the line is longer than 65536 bytes\$" -- \
        "${simpad_run[@]}" --playback "$work/$kind.txt" -- touch "$work/ran-$kind"
    [ ! -e "$work/ran-$kind" ] || fail "playback-$kind" "the program ran"
done
# With more pads, a program that opened another pad is told so. (A program
# of this machine under the emulator of a cross build does not reach the
# pads: natively only.)
if native; then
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
if native; then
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
# A link to a file not there yet, by a relative or an absolute path: the
# check leaves it alone, the picture goes through it.
mkdir "$work/linked" "$work/elsewhere"
for link in "relative|target.png|$work/linked/target.png" \
    "absolute|$work/elsewhere/target.png|$work/elsewhere/target.png"; do
    IFS='|' read -r kind target written <<<"$link"
    ln -s "$target" "$work/linked/$kind.png"
    if native; then
        expect "display-link-checked-$kind" 127 stderr 'cannot start' -- \
            "${simpad_run[@]}" --save-display "$work/linked/$kind.png" -- "$work/no-such-program"
        [ -L "$work/linked/$kind.png" ] && [ ! -e "$written" ] ||
            fail "display-link-checked-$kind" "removed the link or made its target"
    fi
    expect "display-through-link-$kind" 0 stdout '' -- \
        "${simpad_run[@]}" --save-display "$work/linked/$kind.png" -- true
    [ -L "$work/linked/$kind.png" ] && [ -s "$written" ] ||
        fail "display-through-link-$kind" "the picture did not go through the link"
done
# A picture that cannot be saved when the program has ended: its folder is
# gone, or what is there is no longer a regular file (the program made it a
# link to a device, which is not written over).
mkdir "$work/gone"
expect display-not-saved 1 stderr "^simpad-run: cannot write $work/gone/pad.png: No such file or directory" -- \
    "${simpad_run[@]}" --save-display "$work/gone/pad.png" -- rmdir "$work/gone"
mkdir "$work/gone"
expect display-not-saved-keeps-failure 3 stderr 'cannot write' -- \
    "${simpad_run[@]}" --save-display "$work/gone/pad.png" -- sh -c 'rmdir "$1"; exit 3' sh "$work/gone"
expect display-turned-device 1 stderr "^simpad-run: $work/late.png is not a regular file; --save-display saves the picture into one\$" -- \
    "${simpad_run[@]}" --save-display "$work/late.png" -- ln -s /dev/full "$work/late.png"
[ -c /dev/full ] || fail display-turned-device "replaced /dev/full"
# A link another user plants (here while the program runs) in a sticky
# folder all may write leads nowhere, as the kernel would not follow it
# either: the picture is refused and the file the link names kept. (chown
# runs without the leak checker a sanitizer build's preload brings: its own
# allocations at its end are no finding of ours.)
if [ "$(id -u)" -eq 0 ]; then
    mkdir -m 1777 "$work/sticky"
    echo mine >"$work/victim.txt"
    expect display-planted-link 1 stderr "^simpad-run: cannot write $work/sticky/display.png: Permission denied\$" -- \
        "${simpad_run[@]}" --save-display "$work/sticky/display.png" -- \
        sh -c 'ln -s "$1" "$2" && env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" chown -h nobody "$2"' \
        sh "$work/victim.txt" "$work/sticky/display.png"
    [ "$(cat "$work/victim.txt")" = mine ] || fail display-planted-link "wrote the file the link names"
    # The same for a link to a folder anywhere on the path: planted before
    # simpad-run starts, it is refused before the program runs; planted in
    # place of a folder while the program runs, the save is refused. The
    # folder the link names is left as it was.
    mkdir -m 700 "$work/roots"
    echo mine >"$work/roots/target.png"
    ln -s "$work/roots" "$work/sticky/folder-link"
    chown -h nobody "$work/sticky/folder-link"
    expect display-planted-folder-link 2 stderr "^simpad-run: cannot write $work/sticky/folder-link/target.png: Permission denied\$" -- \
        timeout -s KILL "$patience" "${simpad_run[@]}" --save-display "$work/sticky/folder-link/target.png" -- touch "$work/ran-folder-link"
    [ ! -e "$work/ran-folder-link" ] || fail display-planted-folder-link "the program ran"
    mkdir "$work/sticky/later"
    expect display-planted-folder-link-late 1 stderr "^simpad-run: cannot write $work/sticky/later/target.png: Permission denied\$" -- \
        timeout -s KILL "$patience" "${simpad_run[@]}" --save-display "$work/sticky/later/target.png" -- \
        sh -c 'mv "$2" "$2-moved" && ln -s "$1" "$2" && env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" chown -h nobody "$2"' \
        sh "$work/roots" "$work/sticky/later"
    [ "$(cat "$work/roots/target.png")" = mine ] && [ "$(ls -A "$work/roots")" = target.png ] ||
        fail display-planted-folder-link "wrote into the folder the link names"
else
    echo "skip display-planted-link: a link of another user needs root"
fi
# /dev and /sys are the testbed's while the program runs (its preload takes
# them over by name): a picture there, named so or through a link, is
# refused before the program runs, and nothing is written there.
ln -s /dev "$work/to-dev"
taken=morvane-cli-test-$$.png
for case in "dev|/dev/$taken" "sys|/sys/$taken" "through-link|$work/to-dev/$taken"; do
    IFS='|' read -r name path <<<"$case"
    expect "display-simulated-$name" 2 stderr "^simpad-run: cannot write $path: the simulated pads take /dev and /sys while the program runs; save the picture outside them\$" -- \
        timeout -s KILL "$patience" "${simpad_run[@]}" --save-display "$path" -- touch "$work/ran-simulated-$name"
    [ ! -e "$work/ran-simulated-$name" ] || fail "display-simulated-$name" "the program ran"
done
[ ! -e "/dev/$taken" ] || { rm -f "/dev/$taken"; fail display-simulated-dev "wrote /dev/$taken"; }
expect display-saved 0 stdout '' -- "${simpad_run[@]}" --save-display "$work/pad.png" -- true
[ -s "$work/pad.png" ] || fail display-saved "no picture"
# The longest name a folder takes (255 bytes) is saved, with nothing beside.
longest="$(printf 'n%.0s' {1..251}).png"
mkdir "$work/longest"
expect display-longest-name 0 stdout '' -- "${simpad_run[@]}" --save-display "$work/longest/$longest" -- true
[ "$(ls -A "$work/longest")" = "$longest" ] && [ -s "$work/longest/$longest" ] ||
    fail display-longest-name "saved $(ls -A "$work/longest")"
expect exit-status 5 stdout '' -- "${simpad_run[@]}" -- sh -c 'exit 5'
# A picture that cannot be written whole (here past the file-size limit, as
# on a full disk: every write and the close are checked) leaves the old one
# as it was, and no piece beside it; through a link, the link's target.
mkdir "$work/kept" "$work/kept-target"
cp "$work/pad.png" "$work/kept/keep.png"
cp "$work/pad.png" "$work/kept-target/keep.png"
ln -s "$work/kept-target/keep.png" "$work/kept/link.png"
[ "$(stat -c %s "$work/pad.png")" -gt 1024 ] || fail display-failed-keeps-old "the picture fits the limit"
for name in keep link; do
    expect "display-failed-keeps-old-$name" 1 stderr "^simpad-run: cannot write $work/kept/$name.png: File too large\$" -- \
        bash -c 'ulimit -f 1 && exec "$@"' sh "${simpad_run[@]}" --save-display "$work/kept/$name.png" -- true
done
cmp -s "$work/pad.png" "$work/kept/keep.png" && cmp -s "$work/pad.png" "$work/kept-target/keep.png" ||
    fail display-failed-keeps-old "changed the old picture"
[ -L "$work/kept/link.png" ] && [ "$(ls -A "$work/kept" | tr '\n' ' ')" = "keep.png link.png " ] &&
    [ "$(ls -A "$work/kept-target")" = keep.png ] || fail display-failed-keeps-old "left a piece or removed the link"
# A user who may not write the picture is refused before the program runs:
# a picture there that is read-only to it, or one in a folder it may not
# write into (the new picture is made there, beside the old one). Root may
# write anything: a suite run as root runs these as the user nobody, with a
# copy of simpad-run in a folder of the test that nobody can reach.
users="$work/users"
mkdir -p "$users/own" "$users/locked"
cp "${simpad_run[-1]}" "$users/simpad-run"
user=()
echo old >"$users/own/keep.png"
echo old >"$users/locked/keep.png"
chmod 444 "$users/own/keep.png"
if [ "$(id -u)" -eq 0 ]; then
    chmod o+x "$work"
    chmod 755 "$users"
    chown nobody: "$users/own" "$users/own/keep.png" "$users/locked/keep.png"
    user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
fi
as_user=("${user[@]}" "${simpad_run[@]:0:${#simpad_run[@]}-1}" "$users/simpad-run")
chmod 555 "$users/locked"
if ! "${user[@]}" test -x "$users/simpad-run" 2>/dev/null; then
    echo "skip display-user-*: $users cannot be reached as another user"
else
    for case in "read-only|own|Permission denied" \
        "folder-locked|locked|Permission denied"; do
        IFS='|' read -r name folder reason <<<"$case"
        expect "display-user-$name" 2 stderr "^simpad-run: cannot write $users/$folder/keep.png: $reason\$" -- \
            "${as_user[@]}" --save-display "$users/$folder/keep.png" -- touch "$users/own/ran-$name"
        [ ! -e "$users/own/ran-$name" ] && [ "$(cat "$users/$folder/keep.png")" = old ] ||
            fail "display-user-$name" "the program ran or the picture was written"
    done
    # In a sticky folder only the picture's owner (or the folder's) may put a
    # new one in its place, however writable it is: refused before the
    # program runs too, not by the rename after it.
    if [ "$(id -u)" -eq 0 ]; then
        mkdir "$users/shared"
        chmod 1777 "$users/shared"
        echo old >"$users/shared/keep.png"
        chmod 666 "$users/shared/keep.png"
        expect display-user-sticky 2 stderr "^simpad-run: cannot write $users/shared/keep.png: Operation not permitted\$" -- \
            "${as_user[@]}" --save-display "$users/shared/keep.png" -- touch "$users/own/ran-sticky"
        [ ! -e "$users/own/ran-sticky" ] && [ "$(cat "$users/shared/keep.png")" = old ] ||
            fail display-user-sticky "the program ran or the picture was written"
    else
        echo "skip display-user-sticky: a picture of another user needs root"
    fi
fi
chmod 755 "$users/locked"

# Outside text is shown escaped in every message, paths and program names
# too: a name holding a terminal's escape sequence reaches the terminal as
# \x1b... (a program that cannot start natively only: see above).
esc=$'\e]0;title\a'
esc_shown='\\x1b]0;title\\x07'
cp "$work/good.txt" "$work/g$esc.txt"
printf '09 01\n' >"$work/b$esc.txt"
ln -s "$(type -P true)" "$work/t$esc"
mkdir "$work/d$esc.png"
for case in "picture-path|2|--save-display|$work/x$esc/pad.png|true|cannot write $work/x$esc_shown/pad.png: No such file or directory" \
    "picture-not-regular|2|--save-display|$work/d$esc.png|true|$work/d$esc_shown.png is not a regular file; --save-display saves the picture into one" \
    "playback-missing|2|--playback|$work/p$esc.txt|true|cannot read $work/p$esc_shown.txt: No such file or directory" \
    "playback-line|2|--playback|$work/b$esc.txt|true|$work/b$esc_shown.txt:1: report 9 is not an input report of the pad .*" \
    "playback-not-started|0|--playback|$work/g$esc.txt|$work/t$esc|the playback of $work/g$esc_shown.txt did not start: $work/t$esc_shown never opened the pad" \
    "control-missing|2|--control|$work/c$esc|true|cannot open $work/c$esc_shown: No such file or directory; make the FIFO first: mkfifo -m 600 $work/c$esc_shown" \
    "control-not-fifo|2|--control|$work/g$esc.txt|true|$work/g$esc_shown.txt is not a FIFO; --control reads commands from one \(made with mkfifo\)" \
    "program|127|--pads|1|$work/n$esc|cannot start $work/n$esc_shown: No such file or directory"; do
    IFS='|' read -r name status option value program message <<<"$case"
    [ "$name" = program ] && ! native && continue
    expect "shown-$name" "$status" stderr "^simpad-run: $message\$" -- "${simpad_run[@]}" "$option" "$value" -- "$program"
    if grep -q $'\e' "$work/stderr"; then
        fail "shown-$name" "wrote an escape byte to the terminal"
    fi
done

# A program that cannot be run ends simpad-run as a shell would end: 127
# for one not found, 126 for one found but not runnable (natively only: see
# above).
printf '#!/bin/sh\n' >"$work/not-executable"
for case in "missing|127|$work/no-such-program|No such file or directory" \
    "under-a-file|127|$work/plain/program|Not a directory" \
    "folder|126|$work|Permission denied" \
    "not-executable|126|$work/not-executable|Permission denied"; do
    IFS='|' read -r name status program reason <<<"$case"
    if ! native; then
        echo "skip program-$name: under an emulator a program that cannot start is seen only when its child ends"
        continue
    fi
    expect "program-$name" "$status" stderr "^simpad-run: cannot start $program: $reason\$" -- \
        timeout -s KILL "$patience" "${simpad_run[@]}" -- "$program"
done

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
if native; then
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

# Commands still waiting when the program ends are dropped: simpad-run ends
# with its program, not after every command it has read. Here the program
# writes 300 slow commands (a replug makes the pad anew), each followed by a
# line that is no command, and ends: were every command carried out, all
# 300 of those lines would be named.
mkfifo "$work/flood"
for i in $(seq 300); do printf 'replug 0\nnot-a-command %d\n' "$i"; done >"$work/flood.txt"
expect control-dropped-at-end 0 stdout '' -- "${simpad_run[@]}" --control "$work/flood" -- \
    sh -c 'cat "$1" >"$2"' sh "$work/flood.txt" "$work/flood"
named=$(grep -c "unknown command 'not-a-command'" "$work/stderr")
[ "$named" -lt 300 ] || fail control-dropped-at-end "all $named commands were carried out after the program ended"

# simpad-run ends with its program, however much the control pipe holds:
# here a pipe made to hold 1 MiB of blank lines, kept full by a writer that
# never stops (within a limit stretched for slow runs, not to wait forever
# when it does not end).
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

# Waits for a file that is bound to be made (within a limit).
wait_for_file() {
    local tries
    for ((tries = 0; tries < 100 * slowdown; tries++)); do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# started NAME FILE: whether the program of the run `running` (its output
# in $dir/output) made FILE; when not, the case NAME fails and the run is
# killed.
started() {
    wait_for_file "$2" && return 0
    fail "$1" "the program did not start: $(cat "$dir/output")"
    kill -KILL "$running"
    wait "$running"
    return 1
}

# Ctrl-C at a terminal reaches the program itself, once (its group is the
# terminal's foreground group, simpad-run's is not): a program that goes on
# after it is not killed, and ends when the program chooses to, with its
# status, here 10 + the Ctrl-Cs it saw. The program is
# told to end only once a run started after its Ctrl-C has seen its own
# program killed at the end of the time given after a signal (signal-ignored
# below).
mkdir -p "$work/terminal/tmp"
# (In a sanitizer build the testbed's preload brings the leak checker into
# the program too, and Python's own allocations at its end are no finding
# of ours.)
counting=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" python3 -c '
import signal, sys
seen = 0
def count(number, frame):
    global seen
    seen += 1
    open(sys.argv[2], "a").close()
signal.signal(signal.SIGINT, count)
open(sys.argv[1], "w").close()
sys.stdin.readline()
sys.exit(10 + seen)' "$work/terminal/ready" "$work/terminal/seen")
# (Its waits are limited by the time the signal cases below may take.)
TMPDIR="$work/terminal/tmp" python3 "$(dirname "$0")/at_terminal.py" $((6 * patience)) \
    "file:$work/terminal/ready,key:03,file:$work/terminal/then,key:0a" \
    env --default-signal=INT "${simpad_run[@]}" -- "${counting[@]}" \
    >"$work/terminal/output" 2>&1 &
at_terminal=$!
wait_for_file "$work/terminal/seen" || fail ctrl-c-at-terminal "the program saw no Ctrl-C"

# A stopping signal sent to simpad-run is passed on to its program, which
# simpad-run waits for (killing it when it has not ended 5 seconds later);
# then simpad-run removes its testbed (here from a TMPDIR of the case's own)
# and ends with the program's status, or 128 + the signal when it had to be
# killed. The program writes its process id and simpad-run's, then waits.
# (Jobs of a script start with SIGINT ignored: here it is set back.)
ids='echo "$$ $PPID" >"$1.new" && mv "$1.new" "$1"'
for case in "term|TERM|143|$ids; exec sleep 600" \
    "int|INT|130|$ids; exec sleep 600" \
    "hup|HUP|129|$ids; exec sleep 600" \
    "handled|TERM|3|trap 'exit 3' TERM; $ids; while :; do sleep 1; done" \
    "ignored|TERM|143|trap '' TERM; $ids; exec sleep 600"; do
    IFS='|' read -r name signal status script <<<"$case"
    dir="$work/signal-$name"
    mkdir -p "$dir/tmp"
    TMPDIR="$dir/tmp" timeout -s KILL "$patience" env --default-signal=INT "${simpad_run[@]}" -- \
        sh -c "$script" sh "$dir/ids" >"$dir/output" 2>&1 &
    running=$!
    started "signal-$name" "$dir/ids" || continue
    read -r program simpad <"$dir/ids"
    kill -s "$signal" "$simpad"
    # (Quiet: the shell would report a run ended by a signal.)
    { wait "$running"; } 2>/dev/null
    got=$?
    wrong=""
    [ "$got" -eq "$status" ] || wrong+=" status $got (wanted $status);"
    [ -z "$(ls -A "$dir/tmp")" ] || wrong+=" left $(ls -A "$dir/tmp" | tr '\n' ' ')in its TMPDIR;"
    if kill -0 "$program" 2>/dev/null; then
        wrong+=" left its program running;"
        kill -KILL "$program"
    fi
    if [ -n "$wrong" ]; then
        fail "signal-$name" "${wrong# }"$'\n--- output\n'"$(cat "$dir/output")"
    else
        echo "ok   signal-$name"
    fi
done

# The program at the terminal (ctrl-c-at-terminal above) is told to end now.
: >"$work/terminal/then"
wait "$at_terminal"
got=$?
if [ "$got" -ne 11 ] || [ -n "$(ls -A "$work/terminal/tmp")" ]; then
    fail ctrl-c-at-terminal "status $got (wanted 11), left '$(ls -A "$work/terminal/tmp")' in its TMPDIR"$'\n--- output\n'"$(cat "$work/terminal/output")"
else
    echo "ok   ctrl-c-at-terminal"
fi

# How simpad-run ends: as its program ended, by the signal that killed it
# (not a status of 128 + its number, which a shell takes for a program that
# handled the signal) or with its status.
started_with=(python3 "$(dirname "$0")/../../tests/harness/support/started_with.py")
for case in "ends-by-signal|kill -INT \$\$|signal 2" \
    "ends-by-termination|kill -TERM \$\$|signal 15" \
    "ends-with-status|exit 5|status 5"; do
    IFS='|' read -r name program wanted <<<"$case"
    expect "$name" 0 stdout "^$wanted\$" -- "${started_with[@]}" --report - - env --default-signal=INT \
        "${simpad_run[@]}" -- sh -c "$program"
done

# The program starts as it would without simpad-run: with the signal actions
# and the signal mask simpad-run was started with, whatever simpad-run does
# with them itself.
# (grep shows them as it got them; a shell would clear its mask first.)
shown_signals=(grep -E '^Sig(Blk|Ign)' /proc/self/status)
for case in "defaults|-|-" "pipe-ignored|PIPE|-" "child-ignored|CHLD|-" "hangup-ignored|HUP|-" \
    "interrupt-blocked|-|INT" "termination-ignored-user-blocked|TERM|USR1,QUIT"; do
    IFS='|' read -r name ignored blocked <<<"$case"
    "${started_with[@]}" "$ignored" "$blocked" "${shown_signals[@]}" >"$work/signals-wanted"
    expect "started-as-without-$name" 0 stdout '' -- "${started_with[@]}" "$ignored" "$blocked" \
        "${simpad_run[@]}" -- "${shown_signals[@]}"
    diff "$work/signals-wanted" "$work/stdout" >/dev/null ||
        fail "started-as-without-$name" "the program started with"$'\n'"$(cat "$work/stdout")"$'\n'"not"$'\n'"$(cat "$work/signals-wanted")"
done
# Started with SIGCHLD ignored, simpad-run still sees its program's status.
expect child-ignored-status 7 stdout '' -- "${started_with[@]}" CHLD - "${simpad_run[@]}" -- sh -c 'exit 7'
# A program writing into a pipe whose reader has gone ends by SIGPIPE, as
# simpad-run does then, quietly (within a limit: one that ignored it would
# write for ever). (Natively only: a program of this machine under the
# emulator of a cross build says on its standard error that the loader
# could not take the build's preload.)
for case in "seq|seq 1 100000000" "shell|sh -c 'while :; do echo x; done'"; do
    IFS='|' read -r name program <<<"$case"
    native || continue
    # The reader takes one line and leaves; how the writer ends then is the
    # case. (Not a pipeline: its status is simpad-run's alone.)
    timeout -s KILL "$patience" "${simpad_run[@]}" -- sh -c "$program" 2>"$work/pipe-stderr" > >(read -r _)
    got=$?
    if [ "$got" -ne 141 ] || [ -s "$work/pipe-stderr" ]; then
        fail "broken-pipe-$name" "status $got (wanted 141), said: $(cat "$work/pipe-stderr")"
    else
        echo "ok   broken-pipe-$name"
    fi
done

# A TMPDIR that takes no testbed is said, naming it, before the program
# runs; a relative one is made absolute.
: >"$work/tmp-file"
mkdir -p "$work/tmp-relative"
for case in "missing|$work/tmp-missing|No such file or directory" \
    "file|$work/tmp-file|Not a directory"; do
    IFS='|' read -r name folder reason <<<"$case"
    expect "tmpdir-$name" 2 stderr "^simpad-run: cannot make the testbed in TMPDIR=$folder: $reason\$" -- \
        env TMPDIR="$folder" "${simpad_run[@]}" -- touch "$work/ran-tmpdir-$name"
    [ ! -e "$work/ran-tmpdir-$name" ] || fail "tmpdir-$name" "the program ran"
done
# (Natively only: a program of this machine under the emulator of a cross
# build does not reach the pads.)
if native; then
    expect tmpdir-relative 0 stdout "^$work/tmp-relative\$" -- \
        bash -c 'cd "$1" && shift && exec env TMPDIR=tmp-relative "$@"' sh "$work" \
        "${simpad_run[@]}" -- sh -c 'test -e /dev/hidraw0 && echo "$TMPDIR"'
    [ -z "$(ls -A "$work/tmp-relative")" ] || fail tmpdir-relative "left $(ls -A "$work/tmp-relative")"
fi
if "${user[@]}" test -x "$users/simpad-run" 2>/dev/null; then
    mkdir -p "$users/tmp-locked"
    chmod 555 "$users/tmp-locked"
    expect tmpdir-unwritable 2 stderr "^simpad-run: cannot make the testbed in TMPDIR=$users/tmp-locked: Permission denied\$" -- \
        env TMPDIR="$users/tmp-locked" "${as_user[@]}" -- touch "$users/own/ran-tmpdir"
    [ ! -e "$users/own/ran-tmpdir" ] || fail tmpdir-unwritable "the program ran"
fi

# A TMPDIR without room for the testbed, and limits too low for it: each is
# said with what ran out and where, status 2, before the program starts, and
# nothing is left in TMPDIR. (Each run within a limit of its own, so that a
# hang is a failure of its case.)
# ran_nothing NAME FOLDER FILE: the case NAME fails when the program made
# FILE or something is left in FOLDER (the case's TMPDIR).
ran_nothing() {
    [ ! -e "$3" ] || fail "$1" "the program ran"
    [ -z "$(ls -A "$2")" ] || fail "$1" "left $(ls -A "$2" | tr '\n' ' ')in its TMPDIR"
}
mkdir -p "$work/limits/mnt"
# in_small_tmpfs OPTIONS FILL COMMAND...: runs COMMAND with TMPDIR on a
# tmpfs of its own mounted with OPTIONS (filled to the last byte first when
# FILL is "full"), then writes what is left in it (the filling aside) into
# $work/limits/left.
in_small_tmpfs() {
    unshare -m bash -c '
        mount -t tmpfs -o "$1" tmpfs "$2" || exit 99
        [ "$3" = full ] && { mkdir "$2/.fill"; cat /dev/zero >"$2/.fill/zeros" 2>/dev/null; }
        mount_point=$2 left=$4
        shift 4
        env TMPDIR="$mount_point" "$@"
        status=$?
        ls -A "$mount_point" | grep -vx .fill >"$left"
        exit $status' sh "$1" "$work/limits/mnt" "$2" "$work/limits/left" "${@:3}"
}
if ! unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs "$1"' sh "$work/limits/mnt" 2>/dev/null; then
    echo "skip tmpdir-full, tmpdir-few-inodes: a tmpfs of the test's own cannot be mounted here (it needs root and a mount namespace)"
else
    for case in "full|size=256k|full" "few-inodes|size=1m,nr_inodes=8|empty"; do
        IFS='|' read -r name options fill <<<"$case"
        rm -f "$work/ran-tmpdir-$name"
        expect "tmpdir-$name" 2 stderr "^simpad-run: cannot make the testbed in TMPDIR=$work/limits/mnt: No space left on device: .* needs [0-9]+( KiB)?\$" -- \
            in_small_tmpfs "$options" "$fill" timeout -s KILL "$patience" "${simpad_run[@]}" -- touch "$work/ran-tmpdir-$name"
        [ ! -e "$work/ran-tmpdir-$name" ] || fail "tmpdir-$name" "the program ran"
        [ ! -s "$work/limits/left" ] || fail "tmpdir-$name" "left $(tr '\n' ' ' <"$work/limits/left")in its TMPDIR"
    done
fi
# A TMPDIR too long for the testbed's sockets (whose paths have a limit of
# their own) is said before the program runs too, not left to fail in it.
long_tmpdir="$work/limits/$(printf 'l%.0s' {1..64})"
mkdir -p "$long_tmpdir"
expect tmpdir-too-long 2 stderr "^simpad-run: cannot make the testbed in TMPDIR=$work/limits/l+\.\.\.: the path is too long for the testbed's sockets \([0-9]+ bytes at most\)\$" -- \
    env TMPDIR="$long_tmpdir" timeout -s KILL "$patience" "${simpad_run[@]}" -- touch "$work/limits/ran"
ran_nothing tmpdir-too-long "$long_tmpdir" "$work/limits/ran"
# Too few descriptors for the pads asked, with the limit set for the tool
# alone. (Natively only: an emulator takes descriptors of its own.)
for case in "1|12|1 pad" "16|32|16 pads"; do
    IFS='|' read -r pads limit text <<<"$case"
    if ! native; then
        echo "skip descriptors-$pads: an emulator takes descriptors of its own under the limit"
        continue
    fi
    mkdir -p "$work/limits/tmp-$pads"
    expect "descriptors-$pads" 2 stderr "^simpad-run: too many open files: the testbed of $text needs [0-9]+ descriptors, the limit is $limit\$" -- \
        env TMPDIR="$work/limits/tmp-$pads" timeout -s KILL "$patience" bash -c 'ulimit -n "$1" && shift && exec "$@"' sh "$limit" \
        "${simpad_run[@]}" --pads "$pads" -- touch "$work/limits/ran"
    ran_nothing "descriptors-$pads" "$work/limits/tmp-$pads" "$work/limits/ran"
done
# Too few processes for a user (threads count): with a limit of 2 no thread
# of the testbed starts; with more, one later does not, or the program's
# process, or all do and the program runs. The user is one no other
# process runs as, so that the count is the tool's alone.
limited_uid=$(for uid in $(seq 61000 61999); do getent passwd "$uid" >/dev/null || { echo "$uid"; break; }; done)
# (Its whole list is read: a reader that stops first may fail the pipeline.)
sanitizer_runtime=$(ldd "${simpad_run[-1]}" 2>/dev/null | grep -E 'lib(a|t)san')
if [ "$(id -u)" -ne 0 ]; then
    echo "skip processes-*: a limit of processes for another user needs root"
elif ! native; then
    echo "skip processes-*: an emulator starts threads of its own"
elif [ -n "$sanitizer_runtime" ]; then
    echo "skip processes-*: a sanitizer's runtime needs threads of its own (the leak checker's at the end)"
else
    mkdir -p "$work/limits/user"
    for limit in 2 3 4 5 6; do mkdir "$work/limits/user/tmp-$limit"; done
    cp "${simpad_run[-1]}" "$work/limits/user/simpad-run"
    chmod o+x "$work" "$work/limits"
    chown -R "$limited_uid:$limited_uid" "$work/limits/user"
    for limit in 2 3 4 5 6; do
        name="processes-$limit"
        rm -f "$work/limits/user/ran"
        timeout -s KILL "$patience" bash -c 'ulimit -u "$1" && shift && exec "$@"' sh "$limit" \
            setpriv --reuid="$limited_uid" --regid="$limited_uid" --clear-groups \
            env TMPDIR="$work/limits/user/tmp-$limit" "$work/limits/user/simpad-run" -- touch "$work/limits/user/ran" \
            >"$work/stdout" 2>"$work/stderr"
        got=$?
        wrong=""
        if [ "$got" -eq 0 ] && [ "$limit" -gt 2 ]; then
            [ -e "$work/limits/user/ran" ] || wrong+=" status 0, the program did not run;"
        elif [ "$got" -ne 2 ] || [ "$(wc -l <"$work/stderr")" -ne 1 ] ||
            ! grep -Eqx "simpad-run: cannot start (a thread|a process for touch): Resource temporarily unavailable" "$work/stderr"; then
            wrong+=" status $got (wanted 2, or 0 with more than 2), said: $(cat "$work/stderr");"
        elif [ -e "$work/limits/user/ran" ]; then
            wrong+=" the program ran;"
        fi
        [ -z "$(ls -A "$work/limits/user/tmp-$limit")" ] || wrong+=" left $(ls -A "$work/limits/user/tmp-$limit" | tr '\n' ' ')in its TMPDIR;"
        if [ -n "$wrong" ]; then
            fail "$name" "${wrong# }"
        else
            echo "ok   $name (status $got)"
        fi
    done
fi

# The program waits for a line on its standard input (a FIFO kept open on
# descriptor 6, each line for one run) after it has made `ready`; each
# stopping signal it gets is counted in `seen` and its status is 10 + their
# count. (It does not open the FIFO itself: the testbed's preload holds the
# signals while a path is opened.)
mkfifo "$work/release"
exec 6<>"$work/release"
counting_stops=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" python3 -c '
import signal, sys
seen = 0
def count(number, frame):
    global seen
    seen += 1
    with open(sys.argv[2], "a") as said:
        said.write(signal.Signals(number).name + "\n")
for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
    signal.signal(number, count)
open(sys.argv[1], "w").close()
sys.stdin.readline()
sys.exit(10 + seen)')
# is_old FILE: whether FILE holds "old" (no picture was saved over it).
is_old() { printf 'old\n' | cmp -s - "$1"; }
# start_counting NAME [RUNNER...]: starts simpad-run under RUNNER with the
# counting program (under the words in `shell`), saving the picture over an old one, in the background
# as `running`, with a folder of its own as `dir`; false when the program
# did not start.
start_counting() {
    local name=$1
    shift
    dir="$work/stops-$name"
    mkdir -p "$dir/tmp"
    echo old >"$dir/pad.png"
    TMPDIR="$dir/tmp" "$@" env --default-signal=INT,QUIT "${simpad_run[@]}" --save-display "$dir/pad.png" -- \
        "${shell[@]}" "${counting_stops[@]}" "$dir/ready" "$dir/seen" <&6 >"$dir/output" 2>&1 &
    running=$!
    started "$name" "$dir/ready"
}
# A stopping signal reaches the program exactly once, whether it is sent
# to simpad-run, to its process group (as a job runner or Ctrl-C do) or to
# both (as timeout does); it reaches the program's whole group, also when
# the program is a shell that runs the counting one (and only notes the
# signal). After it, no picture is saved: the old one stays.
for case in "pid-term|TERM|pid" "pid-hangup|HUP|pid" "pid-quit|QUIT|pid" "group-interrupt|INT|group" \
    "group-termination|TERM|group" "timeout|TERM|timeout" "shell|TERM|shell"; do
    IFS='|' read -r name signal target <<<"$case"
    runner=()
    case $target in
        group) runner=(setsid) ;;
        timeout) runner=(timeout 600) ;;
    esac
    shell=()
    [ "$target" = shell ] && shell=(sh -c 'trap : INT TERM HUP QUIT; "$@"' sh)
    start_counting "once-$name" "${runner[@]}" || continue
    case $target in
        group) kill -s "$signal" -- "-$running" ;;
        *) kill -s "$signal" "$running" ;;
    esac
    wait_for_file "$dir/seen" || fail "once-$name" "the program saw no signal"
    echo >&6
    { wait "$running"; } 2>/dev/null
    got=$?
    wrong=""
    [ "$got" -eq 11 ] || wrong+=" status $got (wanted 11: one signal seen);"
    [ "$(cat "$dir/seen")" = "SIG$signal" ] || wrong+=" the program saw $(cat "$dir/seen" | tr '\n' ' ');"
    is_old "$dir/pad.png" || wrong+=" saved the picture after the signal;"
    grep -qx "simpad-run: $dir/pad.png was not saved: the run was stopped by a signal" "$dir/output" ||
        wrong+=" did not say that the picture was not saved;"
    [ -z "$(ls -A "$dir/tmp")" ] || wrong+=" left $(ls -A "$dir/tmp" | tr '\n' ' ')in its TMPDIR;"
    if [ -n "$wrong" ]; then
        fail "once-$name" "${wrong# }"$'\n--- output\n'"$(cat "$dir/output")"
    else
        echo "ok   once-$name"
    fi
done
# A program that handles the stopping signal and ends well: the picture
# skipped is said, and simpad-run does not end as a success (1).
dir="$work/stopped-status-0"
mkdir -p "$dir/tmp"
echo old >"$dir/pad.png"
TMPDIR="$dir/tmp" timeout -s KILL "$patience" "${simpad_run[@]}" --save-display "$dir/pad.png" -- \
    env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" python3 -c '
import signal, sys
signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(0))
open(sys.argv[1], "w").close()
while True:
    signal.pause()' "$dir/ready" >"$dir/output" 2>&1 &
running=$!
if started display-stopped-status-0 "$dir/ready"; then
    kill -TERM "$running"
    { wait "$running"; } 2>/dev/null
    got=$?
    wrong=""
    [ "$got" -eq 1 ] || wrong+=" status $got (wanted 1);"
    grep -qx "simpad-run: $dir/pad.png was not saved: the run was stopped by a signal" "$dir/output" ||
        wrong+=" did not say that the picture was not saved;"
    is_old "$dir/pad.png" || wrong+=" saved the picture after the signal;"
    [ -z "$(ls -A "$dir/tmp")" ] || wrong+=" left $(ls -A "$dir/tmp" | tr '\n' ' ')in its TMPDIR;"
    if [ -n "$wrong" ]; then
        fail display-stopped-status-0 "${wrong# }"$'\n--- output\n'"$(cat "$dir/output")"
    else
        echo "ok   display-stopped-status-0"
    fi
fi
# A signal ignored when simpad-run started (nohup) stays ignored: it is not
# passed on, and the run goes on as if it had not come (the picture saved).
shell=()
if start_counting hangup-ignored "${started_with[@]}" HUP -; then
    kill -HUP "$running"
    echo >&6
    { wait "$running"; } 2>/dev/null
    got=$?
    if [ "$got" -ne 10 ] || is_old "$dir/pad.png"; then
        fail hangup-ignored "status $got (wanted 10), the picture saved: $(is_old "$dir/pad.png" && echo no || echo yes)"
    else
        echo "ok   hangup-ignored"
    fi
fi

# A stopping signal that comes while the picture is written stops the save:
# the old picture stays as it was with no new file beside it, and
# simpad-run ends by the signal. simpad-run is held (SIGSTOP) as it opens
# the new file, then signalled and let go on.
stop_at_new_file=(python3 "$(dirname "$0")/../../tests/harness/support/stop_at_new_file.py")
caught=no
wrong=""
mkdir "$work/probe"
"${stop_at_new_file[@]}" 0 "$work/probe-ready" "$work/probe" 0 - 2>/dev/null
[ $? -eq 2 ] && caught=skip
for attempt in 1 2 3; do
    [ "$caught" = skip ] && break
    dir="$work/save-interrupted-$attempt"
    mkdir -p "$dir/out" "$dir/tmp"
    echo old >"$dir/out/pad.png"
    mkfifo "$dir/release"
    exec 7<>"$dir/release"
    TMPDIR="$dir/tmp" "${simpad_run[@]}" --save-display "$dir/out/pad.png" -- \
        sh -c 'touch "$1" && read -r line' sh "$dir/ready" <&7 >"$dir/output" 2>&1 &
    running=$!
    wait_for_file "$dir/ready" || break
    "${stop_at_new_file[@]}" "$patience" "$dir/watching" "$dir/out" "$running" pad.png >"$dir/held" &
    holder=$!
    wait_for_file "$dir/watching" || break
    echo >&7
    exec 7>&-
    wait "$holder"
    held=$(cat "$dir/held")
    caught=no
    [ -n "$held" ] && [ -e "$dir/out/$held" ] && is_old "$dir/out/pad.png" && caught=yes
    kill -TERM "$running"
    kill -CONT "$running"
    { wait "$running"; } 2>/dev/null
    got=$?
    [ "$caught" = yes ] || continue
    wrong=""
    [ "$got" -eq 143 ] || wrong+=" status $got (wanted 143);"
    grep -qx "simpad-run: $dir/out/pad.png was not saved: the run was stopped by a signal" "$dir/output" ||
        wrong+=" did not say that the picture was not saved;"
    is_old "$dir/out/pad.png" || wrong+=" replaced the picture;"
    [ "$(ls -A "$dir/out")" = pad.png ] || wrong+=" left $(ls -A "$dir/out" | tr '\n' ' ')beside it;"
    [ -z "$(ls -A "$dir/tmp")" ] || wrong+=" left $(ls -A "$dir/tmp" | tr '\n' ' ')in its TMPDIR;"
    break
done
if [ "$caught" = skip ]; then
    echo "skip save-interrupted: holding a write needs fanotify, which needs the rights of root"
elif [ "$caught" != yes ]; then
    fail save-interrupted "simpad-run could not be held while it wrote the picture: $(cat "$dir/output")"
elif [ -n "$wrong" ]; then
    fail save-interrupted "${wrong# }"$'\n--- output\n'"$(cat "$dir/output")"
else
    echo "ok   save-interrupted"
fi
exec 6>&-

# Nothing the program started outlives the run, in its process group or in
# a session of its own: neither when the program ends, nor when simpad-run
# is ended. (Natively only: a user-mode emulator refuses the request that
# makes simpad-run the reaper of its program's orphans, so a process in a
# session of its own escapes it there.)
left='sleep 300 & echo $! >"$1.new"; setsid sleep 300 & echo $! >>"$1.new"; mv "$1.new" "$1"'
for case in "program-ended|$left; exit 4|none|status 4" \
    "terminated|$left; wait|TERM|signal 15"; do
    IFS='|' read -r name script signal wanted <<<"$case"
    native || continue
    dir="$work/left-$name"
    mkdir -p "$dir/tmp"
    TMPDIR="$dir/tmp" "${started_with[@]}" --report - - "${simpad_run[@]}" -- sh -c "$script" sh "$dir/pids" \
        >"$dir/output" 2>&1 &
    running=$!
    started "left-$name" "$dir/pids" || continue
    if [ "$signal" != none ]; then
        kill -s "$signal" "$(pgrep -P "$running")"
    fi
    wait "$running"
    wrong=""
    [ "$(cat "$dir/output")" = "$wanted" ] || wrong+=" ended '$(cat "$dir/output")' (wanted $wanted);"
    for pid in $(cat "$dir/pids"); do
        if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = sleep ]; then
            wrong+=" left $pid running;"
            kill -KILL "$pid"
        fi
    done
    [ -z "$(ls -A "$dir/tmp")" ] || wrong+=" left $(ls -A "$dir/tmp" | tr '\n' ' ')in its TMPDIR;"
    if [ -n "$wrong" ]; then
        fail "left-$name" "${wrong# }"
    else
        echo "ok   left-$name"
    fi
done

# At a terminal the program is the foreground job: Ctrl-C reaches a program
# that made a process group of its own (timeout does), and Ctrl-Z stops the
# program and simpad-run with it until fg, after which the program reads the
# terminal.
mkdir -p "$work/jobs/tmp"
for case in "ctrl-c-own-group|key:03|130|timeout 20 sh -c 'touch \"\$1\"; exec sleep 30' sh" \
    "ctrl-z-fg|key:1a,stopped,fg,key:0a|3|sh -c 'touch \"\$1\"; read -r line; exit 3' sh"; do
    IFS='|' read -r name steps status program <<<"$case"
    rm -f "$work/jobs/ready"
    eval "program=($program)"
    expect "terminal-$name" "$status" stdout '' -- env TMPDIR="$work/jobs/tmp" python3 "$(dirname "$0")/at_terminal.py" \
        "$patience" "file:$work/jobs/ready,$steps" "${simpad_run[@]}" -- "${program[@]}" "$work/jobs/ready"
    [ -z "$(ls -A "$work/jobs/tmp")" ] || fail "terminal-$name" "left $(ls -A "$work/jobs/tmp")"
done

finish
