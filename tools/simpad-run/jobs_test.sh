#!/usr/bin/env bash
# simpad-run among the jobs of an interactive shell on a terminal: each case
# is typed at an interactive bash (at_prompt.py) twice, once with the
# program alone and once with the program run by simpad-run, and what the
# user sees and gets must be the same: the same runs of a loop, the same
# lines after Ctrl-C, the same jobs stopped and running, the terminal with
# the same program, nothing left running or stopped at the end, and the
# testbed's TMPDIR empty.
#
#   jobs_test.sh [RUNNER...] SIMPAD_RUN
#
# simpad-run comes with the words that start it (an emulator in a cross
# build, none natively).
set -uo pipefail
simpad_run=("$@")
source "$(dirname "$0")/../../tests/harness/support/cli_expect.sh"
slowdown=${MORVANE_TEST_SLOWDOWN:-1}
# How long one step of a case may wait for what is bound to happen, and the
# whole case.
patience=$((20 * slowdown))
case_limit=$((120 * slowdown))
native() { [ ${#simpad_run[@]} -eq 1 ]; }
# (In a sanitizer build the testbed's preload brings the leak checker into
# the shells and programs of the cases too, whose allocations at their end
# are no finding of ours.)
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
at_prompt=(python3 "$(dirname "$0")/at_prompt.py")
printf -v tool '%q ' "${simpad_run[@]}"

# The programs of the cases. Each writes its process id to PIDFILE (whole,
# by a rename), as a user would find it with ps, once it is set up: what is
# then done to it finds it ready.
bin="$work/bin"
mkdir -p "$bin"
# write_program NAME SETUP THEN
write_program() {
    printf '#!/bin/sh\n%s\necho $$ >"$1.new" && mv "$1.new" "$1"\n%s\n' "$2" "$3" >"$bin/$1"
    chmod +x "$bin/$1"
}
# note PIDFILE WORD: adds WORD to PIDFILE.runs, then sleeps.
write_program note 'echo "$2" >>"$1.runs"' 'exec sleep 30'
# reader PIDFILE: reads a line from the terminal and says it.
write_program reader '' 'read -r line </dev/tty; echo "got $line"'
# writer PIDFILE: writes a line to the terminal.
write_program writer '' 'echo written'
# counter PIDFILE: notes each SIGTERM in PIDFILE.terms and ends at the first.
write_program counter 'trap '\''echo term >>"$1.terms"; kill $!; exit 0'\'' TERM' 'sleep 30 & wait $!'
# pager PIDFILE: once its left side has started, reads a line from the
# terminal, tells its left side (through the FIFO PIDFILE.fifo) to end, and
# shows what it wrote.
write_program pager '' 'read -r first; read -r line </dev/tty; echo "paged $line"; echo end >"$1.fifo"; cat'
# fifo-reader PIDFILE FIFO: says it started, then shows what comes through
# FIFO.
write_program fifo-reader '' 'echo started; exec cat "$2"'
# (A PATH that takes the tool's child long to search before it finds its
# program: the moment between the fork and the program's start.)
slow_path=$(printf '/n:%.0s' {1..40000})
export SLOW_PATH="${slow_path%:}:$bin:$PATH"

# run_case NAME COMMAND OBSERVE STEP...: types COMMAND at the prompt and
# takes the STEPs (at_prompt.py), once with RUN in COMMAND left out and once
# with RUN as simpad-run; the shell snippet OBSERVE (run with $d the case's
# folder, $d/shown what the terminal showed) must tell the same of both. @P
# in COMMAND and the steps is the program's PIDFILE. Steps starting with
# "tool/" are taken with simpad-run only (waits for the tool's own moments),
# those starting with "alone/" without it.
run_case() {
    local name=$1 command=$2 observe=$3
    shift 3
    local variant wrong="" seen=()
    for variant in alone tool; do
        local d="$work/$name-$variant"
        mkdir -p "$d/tmp"
        local run=""
        [ "$variant" = tool ] && run="$tool-- "
        local typed=${command//RUN /$run}
        typed=${typed//@P/$d/p}
        local step
        local steps=()
        for step in "type:$typed" "$@"; do
            step=${step//@P/$d/p}
            case $step in
                tool/*) [ "$variant" = tool ] && steps+=("${step#tool/}") ;;
                alone/*) [ "$variant" = alone ] && steps+=("${step#alone/}") ;;
                *) steps+=("$step") ;;
            esac
        done
        TMPDIR="$d/tmp" timeout -s KILL "$case_limit" "${at_prompt[@]}" "$patience" "${steps[@]}" \
            >"$d/shown" 2>"$d/said"
        local got=$?
        [ "$got" -eq 0 ] || wrong+=" $variant: status $got, $(cat "$d/said");"
        [ -z "$(ls -A "$d/tmp")" ] || wrong+=" $variant: left $(ls -A "$d/tmp" | tr '\n' ' ')in its TMPDIR;"
        seen+=("$(d=$d eval "$observe" 2>&1)")
    done
    [ "${seen[0]}" = "${seen[1]}" ] ||
        wrong+=" alone gives '${seen[0]//$'\n'/|}', simpad-run '${seen[1]//$'\n'/|}';"
    if [ -n "$wrong" ]; then
        fail "$name" "${wrong# }"$'\n--- shown with simpad-run\n'"$(tr -d '\r' <"$work/$name-tool/shown")"
    else
        echo "ok   $name"
    fi
}
# What a case tells: the lines shown that match an extended regular
# expression (with the carriage returns of the terminal dropped).
lines() { tr -d '\r' <"$d/shown" | grep -E "$1"; }

# 1. The terminal stays with a job the tool shares.
# A script's loop stops at Ctrl-C, as it does without the tool.
run_case script-loop-ctrl-c \
    "bash -c 'for i in 1 2 3; do RUN $bin/note @P \$i; done; echo after'" \
    'cat "$d/p.runs"; lines "^after"' \
    file:@P job:@P:S key:03 prompt quiet
# A pipeline's other side ends at Ctrl-C too, and the prompt comes back.
run_case pipeline-ctrl-c \
    "sleep 30 | RUN $bin/note @P 1" \
    'cat "$d/p.runs"' \
    file:@P job:@P:S key:03 prompt quiet
# A pager reading the terminal beside the tool is not stopped.
run_case pager \
    "mkfifo @P.fifo; RUN $bin/fifo-reader @P.left @P.fifo | $bin/pager @P" \
    'lines "^(paged|end)"' \
    file:@P job:@P:S type:hello prompt quiet
# A program reading the terminal can, at the prompt and inside a script,
# and Ctrl-C while it reads stops the script.
run_case read-at-prompt "RUN $bin/reader @P" 'lines "^got"' \
    file:@P job:@P:S type:hello prompt quiet
run_case read-in-script "bash -c 'RUN $bin/reader @P; echo after'" 'lines "^(got|after)"' \
    file:@P job:@P:S type:hello prompt quiet
run_case read-in-script-ctrl-c "bash -c 'RUN $bin/reader @P; echo after'" 'lines "^(got|after)"' \
    file:@P job:@P:S key:03 prompt quiet
# Ctrl-Z while it reads stops the script with it; after fg it reads on.
run_case read-in-script-ctrl-z "bash -c 'RUN $bin/reader @P; echo after'" \
    'lines "^(got|after)"; lines "Stopped" | wc -l' \
    file:@P job:@P:S key:1a prompt job:@P:T type:fg fgjob:@P type:hello prompt quiet

# 2. Stops and continues.
# Ctrl-Z, fg, Ctrl-Z, bg, fg, Ctrl-Z: the program stops and goes on with
# its job, and has the terminal again when its stopped job is brought to the
# foreground.
run_case ctrl-z-bg-fg-ctrl-z "RUN $bin/note @P 1" 'cat "$d/p.runs"; lines "Stopped" | wc -l' \
    file:@P job:@P:S key:1a prompt job:@P:T type:fg fg:@P job:@P:S key:1a prompt job:@P:T \
    type:bg prompt job:@P:SR type:fg fgjob:@P key:1a prompt job:@P:T type:fg fg:@P key:03 prompt quiet
# A stop and a continue from another process: the program goes on and its
# run ends when it does; nothing is stopped meanwhile.
run_case stop-from-outside "RUN $bin/note @P 1" 'cat "$d/p.runs"' \
    file:@P job:@P:S signal:@P:STOP state:@P:T settled:simpad-run signal:@P:CONT job:@P:SR \
    signal:@P:TERM prompt quiet
# Sent to the background before the program starts: the shell goes on, the
# program runs in the background. (Under an emulator the tool is not known
# by its name: natively only, as the next.)
native || echo "skip background-before-start: under the emulator the tool is not seen by its name"
native && run_case background-before-start "RUN $bin/note @P 1" 'cat "$d/p.runs"; lines "^alive"' \
    tool/watching:simpad-run alone/file:@P key:1a prompt type:bg prompt file:@P job:@P:SR \
    'type:echo alive' prompt 'type:kill %1' prompt quiet
# Ctrl-Z between the fork and the program's start (a long PATH to search):
# the job stops, fg and Ctrl-C work.
if native; then
    run_case ctrl-z-before-exec "PATH=\$SLOW_PATH RUN note @P 1" 'cat "$d/p.runs"' \
        tool/forked:simpad-run alone/file:@P key:1a prompt type:fg file:@P job:@P:S fg:@P key:03 prompt quiet
else
    echo "skip ctrl-z-before-exec: under the emulator the tool's child is not seen by its name either"
fi
# Started in the background: a reader stops for the terminal, and gets it
# at fg; so does a writer with tostop.
run_case background-reader-fg "RUN $bin/reader @P &" 'lines "^got"' \
    prompt file:@P job:@P:T type:fg fg:@P type:hello prompt quiet
# (Under an emulator the loader's complaint about the preload, written to
# the terminal, stops a program of this machine before it starts.)
if native; then
    run_case background-writer-fg "stty tostop; RUN $bin/writer @P &" 'lines "^written"' \
        prompt file:@P job:@P:T type:fg prompt quiet 'type:stty -tostop' prompt
else
    echo "skip background-writer-fg: under the emulator the loader's complaint stops the program first"
fi
# The terminal closed while such a job is stopped: nothing is left.
run_case hangup-stopped "RUN $bin/reader @P &" 'cat "$d/p.runs" 2>/dev/null' \
    prompt file:@P job:@P:T hangup
# kill %1 reaches the program once, alone and in a pipeline.
run_case kill-job "RUN $bin/counter @P &" 'cat "$d/p.terms"' \
    prompt file:@P job:@P:S 'type:kill %1' prompt gone:@P quiet
run_case kill-pipeline-job "RUN $bin/counter @P | cat &" 'cat "$d/p.terms"' \
    prompt file:@P job:@P:S 'type:kill %1' prompt gone:@P quiet

finish
