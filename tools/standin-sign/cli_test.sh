#!/usr/bin/env bash
# The command line of standin-sign: help, refused arguments (a document name
# not ending in .pdf, a picture name not ending in .png, two names of one
# file, an output that is there but no regular file, outside text shown
# short and escaped) and an output that cannot be written (the document or
# its picture, found before either is written without changing anything;
# one behind another user's link in a shared folder; a file size limit,
# which keeps an old document whole), each with its message
# and exit status; outputs written through links and written again; the
# work folder made under TMPDIR and removed, also when the run fails, is
# interrupted or killed; a TMPDIR the signing cannot work in refused; what
# ignores a stop killed after the grace; a stopped run saying nothing more.
#
#   cli_test.sh [RUNNER...] STANDIN_SIGN
#
# standin-sign comes with the words that start it (an emulator in a cross
# build, none natively).
set -uo pipefail
standin_sign=("$@")
source "$(dirname "$0")/../../tests/harness/support/cli_expect.sh"
support=$(cd "$(dirname "$0")/../../tests/harness/support" && pwd)
at_terminal=(python3 "$(cd "$(dirname "$0")/../simpad-run" && pwd)/at_terminal.py")
cd "$work" || exit 1

expect help 0 stdout '^usage: standin-sign \[--filled\] OUT.pdf \[OUT.png\]' -- "${standin_sign[@]}" --help
expect help-options 0 stdout '--filled +the capture application' -- "${standin_sign[@]}" -h
expect help-replaced 0 stdout 'so other hard links$' -- "${standin_sign[@]}" --help
[ ! -e --help ] && [ ! -e -h ] || fail help "wrote a file named after the option"
expect unknown-option 2 stderr '^standin-sign: unknown option --bogus' -- "${standin_sign[@]}" --bogus out.pdf
expect no-output 2 stderr '^usage: standin-sign' -- "${standin_sign[@]}" --filled
expect too-many 2 stderr '^standin-sign: unexpected argument: c$' -- "${standin_sign[@]}" a.pdf b.png c
grep -q '^usage: standin-sign' "$work/stderr" || fail too-many "no usage after the message"
long=$(printf 'x%.0s' {1..200})
expect echo-cut 2 stderr "^standin-sign: unexpected argument: ${long:0:77}\.\.\.\$" -- "${standin_sign[@]}" a.pdf b.png "$long"
expect echo-escaped 2 stderr '^standin-sign: unknown option --\\x1b\[2J$' -- "${standin_sign[@]}" $'--\e[2J' out.pdf
# The document is a PDF: another name (the picture's among them) is refused
# before anything is written.
for document in "same.png|$work/same.png $work/same.png" "doc|$work/doc"; do
    IFS='|' read -r name arguments <<<"$document"
    read -ra arguments <<<"$arguments"
    expect "document-not-pdf-$name" 2 stderr \
        "^standin-sign: the signed document is saved as PDF: its file name ends in .pdf, not '${arguments[0]}'\$" -- \
        "${standin_sign[@]}" "${arguments[@]}"
    [ ! -e "${arguments[0]}" ] || fail "document-not-pdf-$name" "wrote ${arguments[0]}"
done
# Two names of one file: the picture would overwrite the document (one a
# link to the other, to a file there or not yet there; a second hard link).
echo old >"$work/kept.pdf"
ln "$work/kept.pdf" "$work/hard.png"
ln -s kept.pdf "$work/to-kept.png"
ln -s later.pdf "$work/to-later.png"
for pair in "kept.pdf|to-kept.png" "kept.pdf|hard.png" "later.pdf|to-later.png" "./later.pdf|to-later.png"; do
    IFS='|' read -r document picture <<<"$pair"
    expect "one-file-$document-$picture" 2 stderr \
        "^standin-sign: $document and $picture name one file: the picture would overwrite the document\$" -- \
        "${standin_sign[@]}" "$document" "$picture"
done
[ "$(cat "$work/kept.pdf")" = old ] && [ ! -e "$work/later.pdf" ] || fail one-file "wrote a file"
# The picture is a PNG: another name is refused before anything is written.
for picture in y.jpg ypng y.png.bak; do
    expect "picture-not-png-$picture" 2 stderr \
        "^standin-sign: the picture of the page is saved as PNG: its file name ends in .png, not '$work/$picture'\$" -- \
        "${standin_sign[@]}" "$work/x.pdf" "$work/$picture"
    for file in x.pdf "$picture" "$picture.png"; do
        [ ! -e "$work/$file" ] || fail "picture-not-png-$picture" "wrote $file"
    done
done
expect picture-empty-name 2 stderr "^standin-sign: the picture of the page is saved as PNG: its file name ends in .png, not ''\$" -- \
    "${standin_sign[@]}" "$work/x.pdf" ''
[ ! -e "$work/x.pdf" ] || fail picture-empty-name "wrote the document"

# Only a regular file is written over, found before anything is written: a
# FIFO would hold the run until someone read it (so a run is given a limit,
# stretched for slow runs, not to wait forever when it does not end), and a
# folder or a device is nobody's document or picture.
patience=$((30 * ${MORVANE_TEST_SLOWDOWN:-1}))
mkdir "$work/folder.pdf" "$work/folder.png"
ln -s /dev/full "$work/full.pdf"
mkfifo "$work/fifo.pdf" "$work/fifo.png"
for output in "folder|$work/folder.pdf||Is a directory" "device|$work/full.pdf||not a regular file" \
    "fifo|$work/fifo.pdf||not a regular file" "folder-picture|$work/fine.pdf|$work/folder.png|Is a directory" \
    "fifo-picture|$work/fine.pdf|$work/fifo.png|not a regular file"; do
    IFS='|' read -r name document picture reason <<<"$output"
    refused=$document
    [ -n "$picture" ] && refused=$picture
    expect "not-regular-$name" 2 stderr "^standin-sign: cannot write $refused: $reason\$" -- \
        timeout "$patience" "${standin_sign[@]}" "$document" ${picture:+"$picture"}
    grep -q '^wrote' "$work/stdout" && fail "not-regular-$name" "claims to have written a file"
    [ ! -e "$work/fine.pdf" ] || fail "not-regular-$name" "wrote the document"
    rm -f "$work/fine.pdf"
done
expect unwritable-missing-folder 1 stderr "^standin-sign: cannot write $work/missing/out.pdf: No such file or directory\$" -- \
    "${standin_sign[@]}" "$work/missing/out.pdf"
if grep -q 'terminate called' "$work/stderr"; then fail unwritable-missing-folder "ended with an exception"; fi
grep -q '^wrote' "$work/stdout" && fail unwritable-missing-folder "claims to have written $work/missing/out.pdf"
# Both outputs are checked before either is written.
expect unwritable-picture 1 stderr "^standin-sign: cannot write $work/missing/out.png: No such file or directory\$" -- \
    "${standin_sign[@]}" "$work/first.pdf" "$work/missing/out.png"
grep -q '^wrote' "$work/stdout" && fail unwritable-picture "claims to have written a file"
[ ! -e "$work/first.pdf" ] || fail unwritable-picture "wrote the document"
# A link another user planted in a sticky folder all may write, to a folder
# of root's, leads nowhere (the kernel would not follow it either, with its
# protection of shared folders on): the document is refused and the file in
# that folder kept.
if [ "$(id -u)" -eq 0 ]; then
    mkdir -m 1777 "$work/sticky"
    mkdir -m 700 "$work/roots"
    echo old >"$work/roots/doc.pdf"
    ln -s "$work/roots" "$work/sticky/folder-link"
    chown -h nobody "$work/sticky/folder-link"
    expect planted-folder-link 1 stderr "^standin-sign: cannot write $work/sticky/folder-link/doc.pdf: Permission denied\$" -- \
        timeout "$patience" "${standin_sign[@]}" "$work/sticky/folder-link/doc.pdf"
    [ "$(cat "$work/roots/doc.pdf")" = old ] && [ "$(ls -A "$work/roots")" = doc.pdf ] ||
        fail planted-folder-link "wrote into the folder the link names"
else
    echo "skip planted-folder-link: a link of another user needs root"
fi
expect signed 0 stdout "^wrote $work/signed.pdf\$" -- "${standin_sign[@]}" "$work/signed.pdf"
[ -s "$work/signed.pdf" ] || fail signed "no document"
# A link to a file not there yet is left alone by the check; the document
# goes through it.
ln -s made.pdf "$work/link.pdf"
expect signed-through-link 0 stdout "^wrote $work/link.pdf\$" -- "${standin_sign[@]}" "$work/link.pdf"
[ -L "$work/link.pdf" ] && [ -s "$work/made.pdf" ] || fail signed-through-link "the document did not go through the link"
expect signed-picture 0 stdout "^wrote $work/page.png\$" -- "${standin_sign[@]}" "$work/page.pdf" "$work/page.png"
[ -s "$work/page.png" ] && [ ! -e "$work/page.png.png" ] || fail signed-picture "no picture, or one under another name"
# Signing again over the document and the picture made before.
expect re-signed-picture 0 stdout "^wrote $work/page.png\$" -- "${standin_sign[@]}" "$work/page.pdf" "$work/page.png"

# Outside text in every message: names holding escape bytes (a FIFO, a
# missing folder, two names of one file, a document written) are shown
# escaped, never as the bytes that would drive the terminal.
escape=$'\e]0;title\a'
escape_shown='\\x1b\]0;title\\x07'
mkfifo "$work/f$escape.pdf"
ln -s "e$escape.pdf" "$work/e$escape.png"
for named in "not-regular|2|cannot write $work/f$escape_shown\.pdf: not a regular file|$work/f$escape.pdf" \
    "missing-folder|1|cannot write $work/x$escape_shown/y\.pdf: No such file or directory|$work/x$escape/y.pdf" \
    "one-file|2|$work/e$escape_shown\.pdf and $work/e$escape_shown\.png name one file: .*|$work/e$escape.pdf|$work/e$escape.png"; do
    IFS='|' read -r name status message document picture <<<"$named"
    expect "escaped-$name" "$status" stderr "^standin-sign: $message\$" -- \
        timeout "$patience" "${standin_sign[@]}" "$document" ${picture:+"$picture"}
    if grep -q $'[\e\a]' "$work/stderr"; then fail "escaped-$name" "printed the escape bytes"; fi
done
expect escaped-wrote 0 stdout "^wrote $work/w$escape_shown\.pdf\$" -- "${standin_sign[@]}" "$work/w$escape.pdf"
if grep -q $'[\e\a]' "$work/stdout"; then fail escaped-wrote "printed the escape bytes"; fi

# The work folder goes under TMPDIR. A TMPDIR the signing cannot work in (no
# folder there, a file, a path the plug-in cannot start the capture
# application from, a path too long for it) is refused before any work, with one line naming it
# and status 2; a work folder that cannot be filled (here past a file size
# limit) ends the run with one line and status 1. No folder and no document
# is left.
tmp="$work/tmp"
mkdir "$tmp"
: >"$work/plain-tmp"
refused_tmpdirs=("$work/missing-tmp" "$work/plain-tmp" "$work/back\\slash" "$work/tab"$'\t'"bed"
    "$work/new"$'\n'"line" "$work/tmp.exe")
refused_because=("No such file or directory" "Not a directory"
    "the plug-in reads a backslash in the capture application's path as an escape"
    "the plug-in starts no capture application from a path holding a control character"
    "the plug-in starts no capture application from a path holding a control character"
    "the plug-in cuts the capture application's path at the first '\.exe'")
refused_shown=("$work/missing-tmp" "$work/plain-tmp" "$work/back\\\\{1,2}slash" "$work/tab\\\\x09bed"
    "$work/new\\\\x0aline" "$work/tmp\.exe")
for index in "${!refused_tmpdirs[@]}"; do
    folder=${refused_tmpdirs[$index]}
    name="refused-tmpdir-$index"
    [ "$index" -ge 2 ] && mkdir "$folder"
    expect "$name" 2 stderr "^standin-sign: cannot make a work folder in TMPDIR=${refused_shown[$index]}: ${refused_because[$index]}\$" -- \
        env TMPDIR="$folder" "${standin_sign[@]}" "$work/refused.pdf"
    lines=$(wc -l <"$work/stderr")
    [ "$lines" -eq 1 ] || fail "$name" "said $lines lines, not one"
    [ ! -d "$folder" ] || [ -z "$(ls -A "$folder")" ] || fail "$name" "left $(ls -A "$folder")"
    [ ! -e "$work/refused.pdf" ] || fail "$name" "wrote the document"
done
# A TMPDIR too long for the command line of the capture application.
long_tmp=$work/$(printf 'd%.0s' {1..200})
while [ ${#long_tmp} -le 2048 ]; do long_tmp+=/$(printf 'd%.0s' {1..200}); done
mkdir -p "$long_tmp"
expect long-tmpdir 2 stderr "^standin-sign: cannot make a work folder in TMPDIR=$work/d+\.\.\.: the plug-in starts no capture application from a path this long\$" -- \
    env TMPDIR="$long_tmp" "${standin_sign[@]}" "$work/refused.pdf"
lines=$(wc -l <"$work/stderr")
[ "$lines" -eq 1 ] || fail long-tmpdir "said $lines lines, not one"
[ -z "$(ls -A "$long_tmp")" ] && [ ! -e "$work/refused.pdf" ] || fail long-tmpdir "left a folder or wrote the document"
rm -rf "$work/dddd"*
expect file-size-limit 1 stderr "^standin-sign: cannot prepare the work folder $tmp/morvane-pdf-test-[A-Za-z0-9]{6}: File too large\$" -- \
    env TMPDIR="$tmp" bash -c 'ulimit -f 1; exec "$@"' - "${standin_sign[@]}" "$work/limited.pdf"
lines=$(wc -l <"$work/stderr")
[ "$lines" -eq 1 ] || fail file-size-limit "said $lines lines, not one"
[ -z "$(ls -A "$tmp")" ] || fail file-size-limit "left $(ls -A "$tmp")"
[ ! -e "$work/limited.pdf" ] || fail file-size-limit "wrote the document"
# A TMPDIR named from the current folder is taken from there.
mkdir "$work/relative-tmp"
expect relative-tmpdir 0 stdout "^wrote relative.pdf\$" -- env TMPDIR=relative-tmp "${standin_sign[@]}" relative.pdf
[ -s "$work/relative.pdf" ] && [ -z "$(ls -A "$work/relative-tmp")" ] || fail relative-tmpdir "no document, or a folder left"

# Runs held while the stand-in capture application waits to log its command
# line into a FIFO nobody reads yet, so that the test can look at the work
# folder, change the run or interrupt it (natively only: the processes are
# found by their names).
if [ ${#standin_sign[@]} -eq 1 ]; then
    mkfifo "$work/capture-log"
    # start_held DOCUMENT [RUNNER...]: starts the run (under RUNNER) in the
    # background as `held`, taking an interrupt and a quit as from a
    # terminal (a shell without job control starts a background job ignoring
    # them, and a shell started so cannot undo that).
    # (held_picture, when set, names the picture of the run too.)
    started_with=(python3 "$support/started_with.py")
    with_interrupts=(python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); signal.signal(signal.SIGQUIT, signal.SIG_DFL); os.execvp(sys.argv[1], sys.argv[1:])')
    held_picture=
    start_held() {
        local document=$1
        shift
        STANDIN_CAPTURE_LOG="$work/capture-log" TMPDIR="$tmp" "${with_interrupts[@]}" \
            "$@" "${standin_sign[@]}" "$document" ${held_picture:+"$held_picture"} </dev/null >"$work/stdout" 2>"$work/stderr" &
        held=$!
    }
    descendants() {
        local child
        for child in $(pgrep -P "$1"); do
            echo "$child"
            descendants "$child"
        done
    }
    # named NAME PID...: those of the processes called NAME.
    named() {
        local name=$1 pid
        shift
        for pid in "$@"; do
            [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ] && echo "$pid"
        done
        return 0
    }
    # wait_for_capture: sets `capture` to the held capture application once
    # it runs, within the limit; false when it did not start.
    wait_for_capture() {
        local deadline=$((SECONDS + patience))
        capture=
        while [ -z "$capture" ] && [ "$SECONDS" -lt "$deadline" ]; do
            kill -0 "$held" 2>/dev/null || return 1
            capture=$(named standin-capture $(descendants "$held"))
            [ -n "$capture" ] || sleep 0.05
        done
        [ -n "$capture" ]
    }
    # Lets a capture application left waiting go on (it is not read).
    release_left() {
        exec 7<>"$work/capture-log"
        exec 7<&-
    }
    # hold_at_new_file FOLDER NAME: lets the held run's capture application
    # go on and holds the signing (SIGSTOP) as it makes the new file that
    # replaces FOLDER/NAME; sets `new_file` to that file's name (empty when
    # it was not caught).
    hold_at_new_file() {
        signing=$(named standin-sign $(descendants "$held"))
        rm -f "$work/watching"
        "${stop_at_new_file[@]}" "$patience" "$work/watching" "$1" "$signing" "$2" >"$work/held-file" &
        holder=$!
        deadline=$((SECONDS + patience))
        until [ -e "$work/watching" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.05; done
        timeout "$patience" cat "$work/capture-log" >/dev/null
        wait "$holder"
        new_file=$(cat "$work/held-file")
    }
    # passed NAME FAILURES: "ok" for a case whose checks found nothing since
    # the count of failures was FAILURES.
    passed() {
        [ "$failures" -ne "$2" ] || echo "ok   $1"
    }
    # ended_within NAME: waits, within the limit, for the held run to end
    # (one still running then fails NAME, and its capture application is let
    # go on); sets `status`.
    ended_within() {
        local deadline=$((SECONDS + patience))
        while kill -0 "$held" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
        if kill -0 "$held" 2>/dev/null; then
            fail "$1" "still running $patience s after the signal"
            release_left
        fi
        # (Quiet: the shell would report a run ended by a signal.)
        { wait "$held"; } 2>/dev/null
        status=$?
    }
    # signal_waits PID NUMBER: whether the signal NUMBER waits for the process.
    signal_waits() {
        local field mask
        for field in ShdPnd SigPnd; do
            mask=$(awk -v field="$field:" '$1 == field { print $2 }' "/proc/$1/status" 2>/dev/null)
            [ -n "$mask" ] && [ $(((16#$mask >> ($2 - 1)) & 1)) -eq 1 ] && return 0
        done
        return 1
    }

    before=$failures
    start_held "$work/held.pdf"
    if wait_for_capture; then
        folders=("$tmp"/morvane-pdf-test-*)
        [ -d "${folders[0]}" ] || fail tmpdir "no work folder under TMPDIR"
        # standin-sign holds the signals it watches, not every one (SIGUSR1,
        # SIGSEGV, SIGALRM among those it leaves alone).
        blocked=$(awk '$1 == "SigBlk:" { print $2 }' "/proc/$held/status")
        [ $((16#$blocked & 16#2600)) -eq 0 ] || fail tool-mask "standin-sign blocks the signals $blocked"
        timeout "$patience" cat "$work/capture-log" >/dev/null
    else
        fail tmpdir "the capture application did not start"
    fi
    wait "$held"
    status=$?
    release_left
    [ "$status" -eq 0 ] && [ -s "$work/held.pdf" ] || fail tmpdir "status $status, $(cat "$work/stderr")"
    [ -z "$(ls -A "$tmp")" ] || fail tmpdir "left $(ls -A "$tmp")"
    passed tmpdir "$before"

    # A file size limit met by the document's write: the old document stays
    # whole, and nothing is left beside it.
    echo 'old document' >"$work/kept-whole.pdf"
    cp "$work/kept-whole.pdf" "$work/old-document"
    before=$failures
    start_held "$work/kept-whole.pdf"
    if wait_for_capture; then
        for pid in $(named standin-sign "$held" $(descendants "$held")); do
            prlimit --pid "$pid" --fsize=1024
        done
        timeout "$patience" cat "$work/capture-log" >/dev/null
    else
        fail old-document-kept "the capture application did not start"
    fi
    wait "$held"
    status=$?
    release_left
    said=$(cat "$work/stderr")
    [ "$status" -eq 1 ] && [ "$said" = "standin-sign: cannot write $work/kept-whole.pdf: File too large" ] ||
        fail old-document-kept "status $status, said '$said'"
    cmp -s "$work/old-document" "$work/kept-whole.pdf" || fail old-document-kept "the old document is changed"
    beside=$(find "$work" -maxdepth 1 -regex '.*/\(.*kept-whole.*\|\.~.*\)' | wc -l)
    [ "$beside" -eq 1 ] || fail old-document-kept "left $beside files of that name"
    [ -z "$(ls -A "$tmp")" ] || fail old-document-kept "left $(ls -A "$tmp")"
    passed old-document-kept "$before"

    # A stopping signal, sent to standin-sign or to its process group, ends
    # the capture application too and removes the work folder; standin-sign
    # ends by the signal (a hang-up and a quit as a termination) and says
    # nothing more.
    for stop in INT:130:pid TERM:143:pid HUP:129:pid QUIT:131:pid TERM:143:group INT:130:group; do
        IFS=: read -r signal wanted target <<<"$stop"
        before=$failures
        if [ "$target" = group ]; then
            start_held "$work/stopped.pdf" setsid
        else
            start_held "$work/stopped.pdf"
        fi
        if wait_for_capture; then
            if [ "$target" = group ]; then
                kill -s "$signal" -- "-$held"
            else
                kill -s "$signal" "$held"
            fi
        else
            fail "stopped-by-$signal" "the capture application did not start"
        fi
        # (Quiet: the shell would report a run ended by a signal.)
        { wait "$held"; } 2>/dev/null
        status=$?
        left=$(named standin-capture "$capture")
        release_left
        [ "$status" -eq "$wanted" ] || fail "stopped-by-$signal-to-$target" "status $status (wanted $wanted)"
        [ -z "$left" ] || fail "stopped-by-$signal-to-$target" "left the capture application running"
        [ ! -e "$work/stopped.pdf" ] || fail "stopped-by-$signal-to-$target" "wrote the document"
        [ ! -s "$work/stderr" ] || fail "stopped-by-$signal-to-$target" "said $(cat "$work/stderr")"
        [ -z "$(ls -A "$tmp")" ] || fail "stopped-by-$signal" "left $(ls -A "$tmp")"
        passed "stopped-by-$signal-to-$target" "$before"
        rm -rf "${tmp:?}"/*
    done

    # standin-sign killed (SIGKILL, as timeout -s KILL or the out-of-memory
    # killer do): the system tells the signing, which ends the capture
    # application and removes the work folder itself, writing nothing.
    before=$failures
    start_held "$work/killed.pdf"
    if wait_for_capture; then
        kill -KILL "$held"
        { wait "$held"; } 2>/dev/null
        capture_gone() { [ -z "$(named standin-capture "$capture")" ] && [ -z "$(ls -A "$tmp")" ]; }
        deadline=$((SECONDS + patience))
        until capture_gone || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.05; done
        capture_gone || fail killed "left the capture application running or $(ls -A "$tmp") in TMPDIR"
        [ ! -e "$work/killed.pdf" ] || fail killed "wrote the document"
    else
        fail killed "the capture application did not start"
        kill -KILL "$held"
        wait "$held"
    fi
    release_left
    passed killed "$before"
    rm -rf "${tmp:?}"/*

    # standin-sign killed at spread moments of its run (0 to 130 ms, as a
    # run takes some 80 ms here, stretched by the slowdown): before the
    # signing made its work folder, while it makes it, while the capture
    # application is put there and started, after the signing ended. The
    # work folder goes every time. The processes of a run are known by a
    # mark in their environment, and waited for within the limit.
    before=$failures
    for run in $(seq 0 59); do
        delay_ms=$(((run * 7 % 130) * ${MORVANE_TEST_SLOWDOWN:-1}))
        delay=$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))
        mark="STANDIN_SIGN_KILLED_RUN=$$-$run"
        env STANDIN_SIGN_KILLED_RUN="$$-$run" TMPDIR="$tmp" "${standin_sign[@]}" "$work/killed-at.pdf" >/dev/null 2>&1 &
        pid=$!
        sleep "$delay"
        kill -KILL "$pid" 2>/dev/null
        { wait "$pid"; } 2>/dev/null
        deadline=$((SECONDS + patience))
        # (On a slow build the folder may go a moment after the last marked
        # process is seen to end: its going is waited for too.)
        while { grep -lszxF "$mark" /proc/[0-9]*/environ >/dev/null || [ -n "$(ls -A "$tmp")" ]; } &&
            [ "$SECONDS" -lt "$deadline" ]; do
            sleep 0.02
        done
        [ -z "$(ls -A "$tmp")" ] || fail "killed-after-${delay}s" "left $(ls -A "$tmp")"
        rm -rf "${tmp:?}"/* "$work/killed-at.pdf"
    done
    passed killed-at-any-moment "$before"

    # A signing that dies on its own (here killed) while the capture
    # application runs: the capture application is ended with it, the work
    # folder removed, and standin-sign says so and ends by the same signal.
    before=$failures
    start_held "$work/crashed.pdf"
    if wait_for_capture; then
        kill -KILL "$(named standin-sign $(descendants "$held"))"
    else
        fail signing-crashed "the capture application did not start"
    fi
    { wait "$held"; } 2>/dev/null
    status=$?
    left=$(named standin-capture "$capture")
    release_left
    [ "$status" -eq 137 ] || fail signing-crashed "status $status (wanted 137)"
    grep -q '^standin-sign: the signing ended with signal 9 ' "$work/stderr" || fail signing-crashed "said $(cat "$work/stderr")"
    [ -z "$left" ] || fail signing-crashed "left the capture application running"
    [ -z "$(ls -A "$tmp")" ] || fail signing-crashed "left $(ls -A "$tmp")"
    passed signing-crashed "$before"
    rm -rf "${tmp:?}"/*

    # What does not end after the signal is killed after the grace (5 s): a
    # signing waiting for a capture application that ignores it, with its
    # whole group; a capture application left by a signing that died, which
    # ignores the SIGTERM of the run's end. The run ends with nothing left.
    for case in "deaf-signing|TERM|143" "deaf-leftover|KILL|137"; do
        IFS='|' read -r name signal wanted <<<"$case"
        before=$failures
        start_held "$work/deaf.pdf" env STANDIN_CAPTURE_DEAF=1
        if wait_for_capture; then
            if [ "$name" = deaf-signing ]; then
                kill -TERM "$held"
            else
                kill -KILL "$(named standin-sign $(descendants "$held"))"
            fi
        else
            fail "$name" "the capture application did not start"
        fi
        ended_within "$name"
        left=$(named standin-capture "$capture")
        release_left
        [ "$status" -eq "$wanted" ] || fail "$name" "status $status (wanted $wanted)"
        [ -z "$left" ] || fail "$name" "left the capture application running"
        [ ! -e "$work/deaf.pdf" ] || fail "$name" "wrote the document"
        if [ "$name" = deaf-signing ] && [ -s "$work/stderr" ]; then fail "$name" "said $(cat "$work/stderr")"; fi
        [ -z "$(ls -A "$tmp")" ] || fail "$name" "left $(ls -A "$tmp")"
        passed "$name" "$before"
        rm -rf "${tmp:?}"/*
    done

    # A signal ignored when standin-sign started (nohup) stays ignored: the
    # signing goes on and writes the document.
    before=$failures
    start_held "$work/nohup.pdf" "${started_with[@]}" HUP -
    if wait_for_capture; then
        kill -HUP "$held"
        timeout "$patience" cat "$work/capture-log" >/dev/null
    else
        fail hangup-ignored "the capture application did not start"
    fi
    wait "$held"
    status=$?
    release_left
    [ "$status" -eq 0 ] && [ -s "$work/nohup.pdf" ] || fail hangup-ignored "status $status, $(cat "$work/stderr")"
    [ -z "$(ls -A "$tmp")" ] || fail hangup-ignored "left $(ls -A "$tmp")"
    passed hangup-ignored "$before"

    # An interrupt while the document is written: the signing is held
    # (SIGSTOP) as it opens the new file, standin-sign is interrupted and let
    # go on (it stopped with its signing, as with Ctrl-Z): the old document
    # stays as it was, with no new file beside it.
    stop_at_new_file=(python3 "$support/stop_at_new_file.py")
    tool_stopped() { [ "$(cut -d' ' -f3 "/proc/$held/stat" 2>/dev/null)" = T ]; }
    mkdir -p "$work/written"
    caught=no
    "${stop_at_new_file[@]}" 0 "$work/probe-ready" "$work/written" 0 - 2>/dev/null
    [ $? -eq 2 ] && caught=skip
    for attempt in 1 2 3; do
        [ "$caught" = skip ] && break
        before=$failures
        echo 'old document' >"$work/written/kept.pdf"
        start_held "$work/written/kept.pdf"
        if ! wait_for_capture; then
            fail write-interrupted "the capture application did not start"
            break
        fi
        hold_at_new_file "$work/written" kept.pdf
        [ -n "$new_file" ] && [ -e "$work/written/$new_file" ] &&
            [ "$(cat "$work/written/kept.pdf")" = 'old document' ] && caught=yes
        deadline=$((SECONDS + patience))
        until tool_stopped || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.05; done
        kill -INT "$held"
        kill -CONT "$held"
        { wait "$held"; } 2>/dev/null
        status=$?
        release_left
        if [ "$caught" = yes ]; then
            [ "$status" -eq 130 ] || fail write-interrupted "status $status (wanted 130)"
            [ "$(cat "$work/written/kept.pdf")" = 'old document' ] || fail write-interrupted "replaced the document"
            [ ! -s "$work/stderr" ] || fail write-interrupted "said $(cat "$work/stderr")"
            [ "$(ls -A "$work/written")" = kept.pdf ] || fail write-interrupted "left $(ls -A "$work/written" | tr '\n' ' ')"
            [ -z "$(ls -A "$tmp")" ] || fail write-interrupted "left $(ls -A "$tmp")"
            passed write-interrupted "$before"
            break
        fi
        rm -rf "${tmp:?}"/* "$work/written"/*
    done
    if [ "$caught" = skip ]; then
        echo "skip write-interrupted: holding a write needs fanotify, which needs the rights of root"
    elif [ "$caught" != yes ]; then
        fail write-interrupted "the signing could not be held while it wrote"
    fi

    # An interrupt while the picture is written: the signing is held
    # (SIGSTOP) as it opens the picture's new file and standin-sign is
    # interrupted; the signing goes on once the interrupt waits for it (or,
    # where standin-sign stopped with it, standin-sign is let go on). The old
    # picture stays as it was, with no new file beside it.
    mkdir -p "$work/pictures"
    if [ "$caught" = skip ]; then
        echo "skip picture-interrupted: holding a write needs fanotify, which needs the rights of root"
    else
        before=$failures
        echo 'old picture' >"$work/pictures/kept.png"
        held_picture="$work/pictures/kept.png"
        start_held "$work/pictured.pdf"
        held_picture=
        new_file=
        if wait_for_capture; then
            hold_at_new_file "$work/pictures" kept.png
        else
            fail picture-interrupted "the capture application did not start"
        fi
        if [ -n "$new_file" ]; then
            kill -INT "$held"
            deadline=$((SECONDS + patience))
            until signal_waits "$signing" 2 || tool_stopped || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.05; done
            if signal_waits "$signing" 2; then
                kill -CONT "$signing"
            else
                kill -CONT "$held"
            fi
        else
            fail picture-interrupted "the signing could not be held while it wrote the picture"
            kill -CONT "$signing" "$held" 2>/dev/null
            kill -INT "$held"
        fi
        ended_within picture-interrupted
        release_left
        [ "$status" -eq 130 ] || fail picture-interrupted "status $status (wanted 130)"
        [ "$(cat "$work/pictures/kept.png")" = 'old picture' ] || fail picture-interrupted "replaced the picture"
        [ "$(ls -A "$work/pictures")" = kept.png ] || fail picture-interrupted "left $(ls -A "$work/pictures" | tr '\n' ' ')"
        grep -q "wrote $work/pictures/kept.png" "$work/stdout" && fail picture-interrupted "claims to have written the picture"
        [ ! -s "$work/stderr" ] || fail picture-interrupted "said $(cat "$work/stderr")"
        [ -z "$(ls -A "$tmp")" ] || fail picture-interrupted "left $(ls -A "$tmp")"
        passed picture-interrupted "$before"
        rm -rf "${tmp:?}"/*
    fi

    # At a terminal the signing is the foreground job: with stty tostop, its
    # "wrote" reaches the terminal instead of stopping it; Ctrl-Z stops the
    # signing (the capture application with it) and standin-sign, until fg.
    stopped_state() { [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = T ]; }
    for case in "tostop|tostop,file:$work/go" "ctrl-z|file:$work/go,key:1a,stopped,file:$work/fg,fg"; do
        IFS='|' read -r name steps <<<"$case"
        before=$failures
        rm -f "$work/go" "$work/fg" "$work/terminal.pdf"
        STANDIN_CAPTURE_LOG="$work/capture-log" TMPDIR="$tmp" "${at_terminal[@]}" "$patience" "$steps" \
            "${standin_sign[@]}" "$work/terminal.pdf" >"$work/terminal-output" 2>&1 &
        held=$!
        if wait_for_capture; then
            : >"$work/go"
            if [ "$name" = ctrl-z ]; then
                deadline=$((SECONDS + patience))
                until stopped_state "$capture" || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.05; done
                stopped_state "$capture" || fail "terminal-$name" "the capture application was not stopped"
                : >"$work/fg"
            fi
            timeout "$patience" cat "$work/capture-log" >/dev/null
        else
            fail "terminal-$name" "the capture application did not start"
        fi
        wait "$held"
        status=$?
        release_left
        [ "$status" -eq 0 ] && [ -s "$work/terminal.pdf" ] ||
            fail "terminal-$name" "status $status"$'\n'"$(cat "$work/terminal-output")"
        grep -q "wrote $work/terminal.pdf" "$work/terminal-output" || fail "terminal-$name" "did not say what it wrote"
        [ -z "$(ls -A "$tmp")" ] || fail "terminal-$name" "left $(ls -A "$tmp")"
        passed "terminal-$name" "$before"
    done

    # Ctrl-C at a terminal reaches the signing's group alone (it has the
    # terminal): the run ends by SIGINT, with the capture application and
    # the work folder, and says nothing more.
    before=$failures
    rm -f "$work/go" "$work/terminal.pdf"
    STANDIN_CAPTURE_LOG="$work/capture-log" TMPDIR="$tmp" "${with_interrupts[@]}" "${at_terminal[@]}" "$patience" \
        "file:$work/go,key:03" "${standin_sign[@]}" "$work/terminal.pdf" >"$work/terminal-output" 2>&1 &
    held=$!
    if wait_for_capture; then
        : >"$work/go"
    else
        fail terminal-ctrl-c "the capture application did not start"
    fi
    ended_within terminal-ctrl-c
    left=$(named standin-capture "$capture")
    release_left
    said=$(tr -d '\r\n' <"$work/terminal-output")
    [ "$status" -eq 130 ] || fail terminal-ctrl-c "status $status (wanted 130)"
    [ -z "${said//^C/}" ] || fail terminal-ctrl-c "said $said"
    [ -z "$left" ] || fail terminal-ctrl-c "left the capture application running"
    [ ! -e "$work/terminal.pdf" ] || fail terminal-ctrl-c "wrote the document"
    [ -z "$(ls -A "$tmp")" ] || fail terminal-ctrl-c "left $(ls -A "$tmp")"
    passed terminal-ctrl-c "$before"
fi

finish
