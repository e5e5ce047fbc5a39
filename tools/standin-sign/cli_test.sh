#!/usr/bin/env bash
# The command line of standin-sign: help, refused arguments (a picture name
# not ending in .png among them) and an output that cannot be written (the
# document or its picture, found before either is written), each with its
# message and exit status.
#
#   cli_test.sh [RUNNER...] STANDIN_SIGN
#
# standin-sign comes with the words that start it (an emulator in a cross
# build, none natively).
set -uo pipefail
standin_sign=("$@")
source "$(dirname "$0")/../../tests/harness/support/cli_expect.sh"
cd "$work" || exit 1

expect help 0 stdout '^usage: standin-sign \[--filled\] OUT.pdf \[OUT.png\]' -- "${standin_sign[@]}" --help
expect help-options 0 stdout '--filled +the capture application' -- "${standin_sign[@]}" -h
[ ! -e --help ] && [ ! -e -h ] || fail help "wrote a file named after the option"
expect unknown-option 2 stderr '^standin-sign: unknown option --bogus' -- "${standin_sign[@]}" --bogus out.pdf
expect no-output 2 stderr '^usage: standin-sign' -- "${standin_sign[@]}" --filled
expect too-many 2 stderr '^standin-sign: unexpected argument: c$' -- "${standin_sign[@]}" a.pdf b.png c
grep -q '^usage: standin-sign' "$work/stderr" || fail too-many "no usage after the message"
# The picture is a PNG: another name is refused before anything is written.
for picture in y.jpg ypng y.png.bak; do
    expect "picture-not-png-$picture" 2 stderr \
        "^standin-sign: the picture of the page is saved as PNG: its file name ends in .png, not '$work/$picture'\$" -- \
        "${standin_sign[@]}" "$work/x.pdf" "$work/$picture"
    for file in x.pdf "$picture" "$picture.png"; do
        [ ! -e "$work/$file" ] || fail "picture-not-png-$picture" "wrote $file"
    done
done

for output in "missing-folder|$work/missing/out.pdf|No such file or directory" \
    "folder|$work|Is a directory"; do
    IFS='|' read -r name path reason <<<"$output"
    expect "unwritable-$name" 1 stderr "^standin-sign: cannot write $path: $reason\$" -- \
        "${standin_sign[@]}" "$path"
    if grep -q 'terminate called' "$work/stderr"; then fail "unwritable-$name" "ended with an exception"; fi
    grep -q '^wrote' "$work/stdout" && fail "unwritable-$name" "claims to have written $path"
done
# Both outputs are checked before either is written.
expect unwritable-picture 1 stderr "^standin-sign: cannot write $work/missing/out.png: No such file or directory\$" -- \
    "${standin_sign[@]}" "$work/first.pdf" "$work/missing/out.png"
grep -q '^wrote' "$work/stdout" && fail unwritable-picture "claims to have written a file"
[ ! -e "$work/first.pdf" ] || fail unwritable-picture "wrote the document"
expect signed 0 stdout "^wrote $work/signed.pdf\$" -- "${standin_sign[@]}" "$work/signed.pdf"
[ -s "$work/signed.pdf" ] || fail signed "no document"
expect signed-picture 0 stdout "^wrote $work/page.png\$" -- "${standin_sign[@]}" "$work/page.pdf" "$work/page.png"
[ -s "$work/page.png" ] && [ ! -e "$work/page.png.png" ] || fail signed-picture "no picture, or one under another name"

finish
