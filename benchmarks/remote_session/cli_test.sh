#!/usr/bin/env bash
# The command line of bench_remote_session: its help names every option
# with its default, every value it cannot use is refused with a message
# and status 2, before any run, and the top of each range is taken; outside
# text in a message is shown harmless and short; a run with --stages keeps
# the files it did not write, and the README's --stages command works as
# written; an interrupted or killed run ends what it started and removes
# what it made (its TMPDIR left empty), a process of it that does not end
# is killed after the grace, and a signal ignored at its start stays
# ignored.
#
#   cli_test.sh [RUNNER...] BENCH_REMOTE_SESSION
#
# The program comes with the words that start it (an emulator in a cross
# build, none natively).
set -uo pipefail
bench=("$@")
source "$(dirname "$0")/../../tests/harness/support/cli_expect.sh"

expect help-usage 0 stdout '^usage: bench_remote_session \[--seconds S\] \[--rates R,R,\.\.\.\] \[--stages FOLDER\]' -- \
    "${bench[@]}" --help
for option in '--seconds S .*\(default 2\)' '--rates R,R,\.\.\. ' '\(default 1000,2000,5000,10000,15000,20000\)' \
    '--stages FOLDER .*' 'where the time goes \(default: no stamps\)' '--pads N .*' \
    'the first rate and only the first is read \(default 1\)' '--help '; do
    expect "help-names $option" 0 stdout "^ +$option" -- "${bench[@]}" --help
done

seconds_wanted="--seconds needs a whole number from 1 to 600, not"
pads_wanted="--pads needs a whole number from 1 to 16, not"
rates_wanted="--rates needs up to 16 whole numbers from 1 to 100000 separated by commas, not"
for case in "seconds-word|--seconds|abc|$seconds_wanted" \
    "seconds-zero|--seconds|0|$seconds_wanted" \
    "seconds-huge|--seconds|99999999999999999999999|$seconds_wanted" \
    "seconds-too-long|--seconds|601|$seconds_wanted" \
    "seconds-negative|--seconds|-1|$seconds_wanted" \
    "rates-word|--rates|abc|$rates_wanted" \
    "rates-comma|--rates|,|$rates_wanted" \
    "rates-empty|--rates||$rates_wanted" \
    "rates-trailing-comma|--rates|1000,|$rates_wanted" \
    "rates-huge|--rates|1000,99999999999999999999999|$rates_wanted" \
    "rates-too-fast|--rates|100001|$rates_wanted" \
    "rates-too-many|--rates|1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17|$rates_wanted" \
    "rates-sign|--rates|+5|$rates_wanted" \
    "pads-word|--pads|abc|$pads_wanted" \
    "pads-zero|--pads|0|$pads_wanted" \
    "pads-too-many|--pads|17|$pads_wanted"; do
    IFS='|' read -r name option value wanted <<<"$case"
    expect_value_refused "$name" "bench_remote_session: $wanted" "$option" "$value" -- "${bench[@]}"
    grep -q '^Pen reports pushed' "$work/stdout" && fail "$name" "started a run"
done
# The top of each range is taken: the parse goes on to the option after it,
# the first mistake, and still starts no run.
for case in "seconds-top|--seconds|600" "rates-top|--rates|100000" "pads-top|--pads|16"; do
    IFS='|' read -r name option value <<<"$case"
    expect "$name" 2 stderr "^bench_remote_session: unknown option '--bogus'\$" -- "${bench[@]}" "$option" "$value" --bogus
done
expect unknown-option 2 stderr "^bench_remote_session: unknown option '--bogus'\$" -- "${bench[@]}" --bogus
expect missing-value 2 stderr '^bench_remote_session: --rates needs a value$' -- "${bench[@]}" --rates

# The local reader's own option, which the benchmark gives itself.
reader_wanted="--local-reader needs a first tag from 1 to 4294967295 and a count from 1 to 60000000, not"
for case in "reader-words|abc def" "reader-zero-tag|0 1000" "reader-count-too-big|1 60000001" \
    "reader-tag-too-big|4294967296 1000"; do
    IFS='|' read -r name values <<<"$case"
    read -r -a words <<<"$values"
    expect "$name" 2 stderr "^bench_remote_session: $reader_wanted '$values'\$" -- \
        "${bench[@]}" --local-reader "${words[@]}"
done

# --stages: a folder that cannot take the stamps is refused before any run
# and nothing is made on disk; the folder named is not made either.
expect_unwritable_paths stages "bench_remote_session: --stages cannot write into" --stages -- \
    "${bench[@]}" --seconds 1 --rates 1000
expect stages-no-folder 2 stderr \
    "^bench_remote_session: --stages cannot write into '$work/missing': No such file or directory\$" -- \
    "${bench[@]}" --seconds 1 --rates 1000 --stages "$work/missing"
[ -e "$work/missing" ] && fail stages-no-folder "made $work/missing"
# A run takes its stamps from its own files and leaves the folder as it
# found it: the user's files stay, even those named like stamp files.
mkdir "$work/stages"
echo "my notes" >"$work/stages/stamps-notes.txt"
expect stages-run 0 stdout '^Where the time goes' -- \
    "${bench[@]}" --seconds 1 --rates 1000 --stages "$work/stages"
split=$(sed -n '/^Where the time goes/,/^$/p' "$work/stdout")
for path in local remote; do
    grep -Eq "^  $path +1000 +[1-9][0-9]* " <<<"$split" || fail stages-run "no $path report stamped at every stage"
done
[ "$(cat "$work/stages/stamps-notes.txt" 2>/dev/null)" = "my notes" ] ||
    fail stages-keeps-own-files "stamps-notes.txt was removed or changed"
left=$(ls -A "$work/stages")
[ "$left" = stamps-notes.txt ] || fail stages-removes-its-stamps "the folder holds: $left"

# Outside text in a message: a control byte as \xHH, a long text cut short.
esc=$'\e'
long=$(printf 'x%.0s' {1..100})
for case in "shown-unknown-option|unknown option '--a\\\\x1bb'|--a${esc}b" \
    "shown-long-option|unknown option 'x{77}\\.\\.\\.'|$long" \
    "shown-seconds|$seconds_wanted '1\\\\x1b'|--seconds 1${esc}" \
    "shown-rates|$rates_wanted '1000,\\\\x1b'|--rates 1000,${esc}" \
    "shown-rates-long|$rates_wanted 'x{77}\\.\\.\\.'|--rates $long" \
    "shown-pads|$pads_wanted '\\\\x1b'|--pads ${esc}" \
    "shown-stages|--stages cannot write into '$work/missing\\\\x1b': No such file or directory|--stages $work/missing${esc}" \
    "shown-reader|$reader_wanted '1 \\\\x1b'|--local-reader 1 ${esc}"; do
    IFS='|' read -r name wanted words <<<"$case"
    read -r -a words <<<"$words"
    expect "$name" 2 stderr "^bench_remote_session: $wanted\$" -- "${bench[@]}" "${words[@]}"
done

# The README's --stages command as written, on a machine where /tmp/stages
# is not there yet: a folder of the test's own stands in for it, and the
# program under test for the README's path of it.
readme=$(dirname "$0")/../README.md
stages_block=$(awk '$0 == "<!-- readme-test: stages -->" { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$readme")
stages_block=${stages_block//\/tmp\/stages/$work/readme-stages}
stages_block=${stages_block//build\/default\/benchmarks\/bench_remote_session/$(printf '%q ' "${bench[@]}")}
if [ -z "$stages_block" ]; then
    fail readme-stages "benchmarks/README.md has no block marked readme-test: stages"
else
    expect readme-stages 0 stdout '^Where the time goes' -- bash -euo pipefail -c "$stages_block"
    [ -d "$work/readme-stages" ] && [ -z "$(ls -A "$work/readme-stages")" ] ||
        fail readme-stages "the stages folder is not there, or not empty"
fi

# An interrupted run. Each run has a TMPDIR of its own, by which its
# processes are known, and a session of its own, whose process group is
# its own too.
slowdown=${MORVANE_TEST_SLOWDOWN:-1}

# processes_of RUN: "PID COMMAND LINE" of each process whose environment
# holds TMPDIR=RUN/tmp (one grep for all: a busy machine starts processes
# slowly).
processes_of() {
    local environ pid words
    while read -r environ; do
        pid=${environ%/environ}
        pid=${pid:6} # after "/proc/"
        mapfile -d '' words 2>/dev/null <"/proc/$pid/cmdline" || continue
        printf '%s %s\n' "$pid" "${words[*]}"
    done < <(grep -lszxF "TMPDIR=$1/tmp" /proc/[0-9]*/environ)
}

# within SECONDS COMMAND...: whether COMMAND succeeds, tried every tenth of
# a second for SECONDS stretched by the slowdown (nothing to wait on tells
# of processes and files coming and going).
within() {
    local until=$((SECONDS + $1 * slowdown))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.1
    done
}

# stamped RUN WHAT: whether a process of the run whose command line holds
# WHAT (the local reader, the pad server) has stamped a report.
stamped() {
    local pid line
    while read -r pid line; do
        [[ $line == *"$2"* ]] && compgen -G "$1/stages/bench_remote_session-*/stamps-$pid" >/dev/null &&
            return 0
    done < <(processes_of "$1")
    return 1
}
gone() { ! kill -0 "$1" 2>/dev/null; }
started_with=(python3 "$(dirname "$0")/../../tests/harness/support/started_with.py")
no_processes() { [ -z "$(processes_of "$1")" ]; }

# The signal goes to the benchmark (pid) or to its process group (group,
# as a job runner does) while the path WHAT names runs; a hang-up and a
# quit end it as a termination does. A run ends by the signal with every
# process of it gone, nothing left in the --stages folder, the folders of
# its control pipes gone and nothing left in its TMPDIR (simpad-run's
# testbeds, umockdev.*, are made there). One that is killed is told so by
# the system, in the run it started, which then ends the same way. A signal
# ignored when the benchmark started stays ignored: the next one ends it.
for case in "interrupt-local|INT|pid|--local-reader|1000|20" \
    "interrupt-remote|TERM|pid|tandrel-remote-standalone|1000,1000|3" \
    "interrupt-group|INT|group|--local-reader|1000|20" \
    "hangup-local|HUP|pid|--local-reader|1000|20" \
    "quit-remote|QUIT|pid|tandrel-remote-standalone|1000,1000|3" \
    "interrupt-ignored|INT,TERM|pid|--local-reader|1000|20" \
    "killed-local|KILL|pid|--local-reader|1000|20"; do
    IFS='|' read -r name signals target what rates seconds <<<"$case"
    before=$failures
    run=$work/$name
    mkdir -p "$run/tmp" "$run/stages"
    # (A job of a script starts with SIGINT and SIGQUIT ignored: set back but
    # for the case that ignores the first signal.)
    ignored=- defaults=INT,QUIT
    [ "$name" = interrupt-ignored ] && ignored=INT defaults=QUIT
    TMPDIR=$run/tmp setsid "${started_with[@]}" "$ignored" - env --default-signal="$defaults" \
        "${bench[@]}" --rates "$rates" --seconds "$seconds" --stages "$run/stages" \
        >"$run/stdout" 2>"$run/stderr" &
    pid=$!
    within 60 stamped "$run" "$what" || fail "$name" "no report of $what was stamped"
    folders=$(processes_of "$run" | grep -Eo "$run/tmp/morvane-(bench|e2e)-[A-Za-z0-9]+" | sort -u)
    for signal in ${signals//,/ }; do
        if [ "$target" = group ]; then
            kill -"$signal" -- "-$pid"
        else
            kill -"$signal" "$pid"
        fi
    done
    status=none
    if within 30 gone "$pid"; then
        # (Quiet: the shell would report a run ended by a signal.)
        { wait "$pid"; } 2>/dev/null
        status=$?
    else
        fail "$name" "still running 30 s after SIG$signal"
    fi
    wanted=$((128 + $(kill -l "$signal")))
    [ "$status" = "$wanted" ] || fail "$name" "status $status (wanted $wanted)"
    within 30 no_processes "$run" || fail "$name" "processes of the run left: $(processes_of "$run")"
    left=$(ls -A "$run/stages")
    [ -z "$left" ] || fail "$name" "left in the --stages folder: $left"
    for folder in $folders; do
        [ -e "$folder" ] && fail "$name" "left $folder"
    done
    left=$(ls -A "$run/tmp")
    [ -z "$left" ] || fail "$name" "left in its TMPDIR: $left"
    [ "$failures" -eq "$before" ] && echo "ok   $name"
    # What a failed or killed run left behind.
    while read -r left_pid _; do
        kill -KILL "$left_pid" 2>/dev/null
    done < <(processes_of "$run")
    rm -rf $folders
done

# A process the run started that does not end after the signal (here a
# simpad-run held stopped) is killed once the run's grace (10 s) is over;
# the run then removes what it made and ends by the signal, with nothing of
# it left but that simpad-run's testbed (simpad-*), which only it removes.
name=interrupt-stuck
before=$failures
run=$work/$name
mkdir -p "$run/tmp" "$run/stages"
TMPDIR=$run/tmp setsid "${started_with[@]}" - - env --default-signal=INT,QUIT \
    "${bench[@]}" --rates 1000 --seconds 30 --stages "$run/stages" >"$run/stdout" 2>"$run/stderr" &
pid=$!
within 60 stamped "$run" --local-reader || fail "$name" "no report of the local reader was stamped"
folders=$(processes_of "$run" | grep -Eo "$run/tmp/morvane-(bench|e2e)-[A-Za-z0-9]+" | sort -u)
stuck=$(processes_of "$run" | awk '$2 ~ /(^|\/)simpad-run$/ { print $1 }')
[ -n "$stuck" ] || fail "$name" "no simpad-run found"
kill -STOP $stuck
kill -INT "$pid"
status=none
if within 40 gone "$pid"; then
    { wait "$pid"; } 2>/dev/null
    status=$?
else
    fail "$name" "still running 40 s after SIGINT"
fi
[ "$status" = 130 ] || fail "$name" "status $status (wanted 130)"
within 30 no_processes "$run" || fail "$name" "processes of the run left: $(processes_of "$run")"
for folder in $folders; do
    [ -e "$folder" ] && fail "$name" "left $folder"
done
left=$(ls -A "$run/tmp" | grep -v '^simpad-')
[ -z "$left" ] || fail "$name" "left in its TMPDIR: $left"
[ "$failures" -eq "$before" ] && echo "ok   $name"
while read -r left_pid _; do
    kill -KILL "$left_pid" 2>/dev/null
done < <(processes_of "$run")
rm -rf $folders "$run"

finish
