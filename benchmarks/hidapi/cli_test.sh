#!/usr/bin/env bash
# The command line of hidapi_side_by_side: --help prints the usage and the
# options on standard output with status 0; a mistake in the options is
# named, then the usage follows, on standard error with status 2, before
# any measurement, a --save file that cannot be written among them; outside
# text in a message is shown harmless and short. Under simpad-run, a short
# run of one side saves its figures through a link, and a save that fails
# at the end is reported with status 1, leaving the old file whole.
#
#   cli_test.sh [PRELOAD_RUNNER...] SIMPAD_RUN -- [RUNNER...] HIDAPI_SIDE_BY_SIDE
#
# simpad-run and the program come with the words that start them (in a
# cross build an emulator, with the preload for simpad-run; none natively).
set -uo pipefail
rig=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    rig+=("$1")
    shift
done
shift
bench=("$@")
source "$(dirname "$0")/../../tests/harness/support/cli_expect.sh"

usage='^usage: simpad-run -- hidapi_side_by_side \[--short\] \[--runs N\] \[--only library\|hidapi\|bare\]'
expect help-usage 0 stdout "$usage" -- "${bench[@]}" --help
[ -s "$work/stderr" ] && fail help-quiet "--help wrote to standard error"
expect help-replaced 0 stdout '^ +place \(other hard links to an old FILE keep the old$' -- "${bench[@]}" --help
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

# Outside text in a message: a control byte as \xHH, a long text cut short.
esc=$'\e'
long=$(printf 'x%.0s' {1..100})
for case in "shown-unknown-option|unknown option '--a\\\\x1bb'|--a${esc}b" \
    "shown-long-option|unknown option 'x{77}\\.\\.\\.'|$long" \
    "shown-runs|--runs needs a whole number from 1 to 50, not '1\\\\x1b'|--runs 1${esc}" \
    "shown-only|--only needs the start of a side's name \\(library, hidapi or bare\\), not 'l\\\\x1bb'|--only l${esc}b" \
    "shown-only-long|--only needs .*, not 'x{77}\\.\\.\\.'|--only $long" \
    "shown-save|--save cannot write '$work/missing\\\\x1b/new': No such file or directory|--save $work/missing${esc}/new"; do
    IFS='|' read -r name wanted words <<<"$case"
    read -r -a words <<<"$words"
    expect "$name" 2 stderr "^hidapi_side_by_side: $wanted\$" -- env -u UMOCKDEV_DIR "${bench[@]}" "${words[@]}"
done
expect shown-node 1 stderr "^hidapi_side_by_side: /none\\\\x1b/dev/hidraw0: No such file or directory\$" -- \
    env UMOCKDEV_DIR="/none${esc}" "${bench[@]}" --short

# Under simpad-run: a short run of the bare node alone.
run=("${rig[@]}" -- "${bench[@]}" --short --only bare)

# --save through a link to a file not there yet: the figures land at the
# link's end, and the link stays.
mkdir "$work/saved"
ln -s saved/figures.txt "$work/link.txt"
expect save-through-link 0 stdout '^Input path on ' -- "${run[@]}" --save "$work/link.txt"
[ -L "$work/link.txt" ] || fail save-through-link "the link is gone"
cmp -s "$work/stdout" "$work/saved/figures.txt" || fail save-through-link "the figures are not in saved/figures.txt"

# A save that fails only at the end, after the check before the run has
# passed: the file size limit (with SIGXFSZ ignored), which the check does
# not see, binds the program alone, whose standard error reaches the test
# through a pipe, which no limit binds. The failure is named, the status is
# 1, and the old file stays whole with nothing beside it.
saved="$work/figures${esc}.txt"
echo "earlier figures" >"$saved"
limited=(bash -c 'trap "" XFSZ; ulimit -f 0 && exec "$@"' limited)
"${rig[@]}" -- "${limited[@]}" "${bench[@]}" --short --only bare --save "$saved" 2>&1 >/dev/null |
    cat >"$work/stderr"
status=${PIPESTATUS[0]}
cannot_save="^hidapi_side_by_side: cannot save the figures to '$work/figures\\\\x1b\\.txt': File too large\$"
if [ "$status" -ne 1 ] || ! grep -Eq -- "$cannot_save" "$work/stderr"; then
    fail save-fails-at-the-end "status $status (wanted 1), standard error: $(cat "$work/stderr")"
else
    echo "ok   save-fails-at-the-end"
fi
[ "$(cat "$saved")" = "earlier figures" ] || fail save-fails-at-the-end "the old file was not kept whole"
beside=$(ls -A "$work" | grep -F '.~' || true)
[ -z "$beside" ] || fail save-fails-at-the-end "left $beside"

finish
