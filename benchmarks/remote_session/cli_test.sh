#!/usr/bin/env bash
# The command line of bench_remote_session: its help names every option
# with its default, every value it cannot use is refused with a message
# and status 2, before any run, and the top of each range is taken; a run
# with --stages keeps the files it did not write.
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

finish
