#!/usr/bin/env bash
# The command line of standin-sign: help, refused arguments (a document name
# not ending in .pdf, a picture name not ending in .png, two names of one
# file, outside text shown short and escaped) and an output that cannot be
# written (the document or its picture, found before either is written
# without changing anything; a full disk), each with its message and exit
# status; outputs written through links.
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

mkdir "$work/folder.pdf"
ln -s /dev/full "$work/full.pdf"
for output in "missing-folder|$work/missing/out.pdf|No such file or directory" \
    "folder|$work/folder.pdf|Is a directory" "disk-full|$work/full.pdf|No space left on device"; do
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
# A link to a file not there yet is left alone by the check; the document
# goes through it.
ln -s made.pdf "$work/link.pdf"
expect signed-through-link 0 stdout "^wrote $work/link.pdf\$" -- "${standin_sign[@]}" "$work/link.pdf"
[ -L "$work/link.pdf" ] && [ -s "$work/made.pdf" ] || fail signed-through-link "the document did not go through the link"
expect signed-picture 0 stdout "^wrote $work/page.png\$" -- "${standin_sign[@]}" "$work/page.pdf" "$work/page.png"
[ -s "$work/page.png" ] && [ ! -e "$work/page.png.png" ] || fail signed-picture "no picture, or one under another name"

finish
