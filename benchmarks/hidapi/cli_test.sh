#!/usr/bin/env bash
# The command line of hidapi_side_by_side: --help prints the usage and the
# options on standard output with status 0; a mistake in the options is
# named, then the usage follows, on standard error with status 2, before
# any measurement, a --save file that cannot be written among them (none
# of these cases needs simpad-run).
#
#   cli_test.sh [RUNNER...] HIDAPI_SIDE_BY_SIDE
#
# The program comes with the words that start it (an emulator in a cross
# build, none natively).
set -uo pipefail
bench=("$@")
source "$(dirname "$0")/../../tests/harness/support/cli_expect.sh"

usage='^usage: simpad-run -- hidapi_side_by_side \[--short\] \[--runs N\] \[--only library\|hidapi\|bare\]'
expect help-usage 0 stdout "$usage" -- "${bench[@]}" --help
[ -s "$work/stderr" ] && fail help-quiet "--help wrote to standard error"
for option in '--short ' '--runs N .*1 to 50 \(default 5, 1 with' '--only SIDE ' '--save FILE ' '--help '; do
    expect "help-names $option" 0 stdout "^ +$option" -- "${bench[@]}" --help
done

runs_wanted="--runs needs a whole number from 1 to 50, not"
only_wanted="--only needs the start of a side's name \(library, hidapi or bare\), not"
for case in "runs-word|--runs|abc|$runs_wanted" \
    "runs-zero|--runs|0|$runs_wanted" \
    "runs-too-many|--runs|51|$runs_wanted" \
    "runs-huge|--runs|99999999999999999999|$runs_wanted" \
    "runs-sign|--runs|+3|$runs_wanted" \
    "only-other|--only|usb|$only_wanted" \
    "only-empty|--only||$only_wanted"; do
    IFS='|' read -r name option value wanted <<<"$case"
    expect_value_refused "$name" "hidapi_side_by_side: $wanted" "$option" "$value" -- "${bench[@]}"
    expect "$name-usage" 2 stderr "$usage" -- "${bench[@]}" "$option" "$value"
done
expect unknown-option 2 stderr "^hidapi_side_by_side: unknown option '--bogus'\$" -- "${bench[@]}" --bogus
expect unknown-option-usage 2 stderr "$usage" -- "${bench[@]}" --bogus
[ -s "$work/stdout" ] && fail unknown-option-quiet "a mistake wrote to standard output"
expect missing-value 2 stderr '^hidapi_side_by_side: --runs needs a value$' -- "${bench[@]}" --runs
# Outside simpad-run the options are fine but there is no pad to measure.
no_rig='^hidapi_side_by_side: UMOCKDEV_DIR is not set: run under simpad-run$'
expect no-rig 1 stderr "$no_rig" -- env -u UMOCKDEV_DIR "${bench[@]}" --short

# --save: a file that cannot be written is refused before any measurement,
# and nothing is made or changed on disk.
expect_unwritable_paths save "hidapi_side_by_side: --save cannot write" --save -- \
    env -u UMOCKDEV_DIR "${bench[@]}" --short
expect save-folder 2 stderr "^hidapi_side_by_side: --save cannot write '$work': Is a directory\$" -- \
    env -u UMOCKDEV_DIR "${bench[@]}" --short --save "$work"
expect save-usage 2 stderr "$usage" -- env -u UMOCKDEV_DIR "${bench[@]}" --save "$work"
# A file that can be written is taken, and left as it was when the run
# does not come to saving.
echo "earlier figures" >"$work/figures.txt"
expect save-existing-file 1 stderr "$no_rig" -- \
    env -u UMOCKDEV_DIR "${bench[@]}" --short --save "$work/figures.txt"
[ "$(cat "$work/figures.txt")" = "earlier figures" ] || fail save-existing-file "the file was changed"
expect save-new-file 1 stderr "$no_rig" -- \
    env -u UMOCKDEV_DIR "${bench[@]}" --short --save "$work/new.txt"
[ -e "$work/new.txt" ] && fail save-new-file "left $work/new.txt"

finish
