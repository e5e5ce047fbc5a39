#!/usr/bin/env bash
# Runs the README's command blocks marked "<!-- readme-test: NAME -->" as
# written, from a folder that holds the README's relative paths (build/default
# and examples/ of the tree), with a temporary folder in place of
# /opt/morvane and of the user's home folder (where the pad server's control
# FIFO goes), and checks what each one shows and that the files they leave
# are ones git ignores.
#
#   readme_test.sh SOURCE_DIR
set -euo pipefail
source=$1
readme=$source/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build"
ln -s "$source/build/default" "$work/build/default"
ln -s "$source/examples" "$work/examples"
cd "$work"
failures=0

# block NAME: the lines of the fenced block after the marker NAME.
block() {
    local text
    text=$(awk -v marker="<!-- readme-test: $1 -->" '
        $0 == marker { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$readme")
    if [ -z "$text" ]; then
        echo "README.md has no block marked readme-test: $1" >&2
        exit 1
    fi
    text=${text//\/opt\/morvane/$work\/opt\/morvane}
    printf '%s\n' "$text"
}

# check NAME PATTERN COMMAND...: runs COMMAND, which must end with status 0
# and print a line matching the extended regular expression PATTERN (an
# empty PATTERN checks the status only).
check() {
    local name=$1 pattern=$2
    shift 2
    local status=0
    "$@" >"$work/$name.out" 2>&1 || status=$?
    if [ $status -ne 0 ] || { [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$work/$name.out"; }; then
        echo "FAIL $name: status $status, no line matching '$pattern':"
        cat "$work/$name.out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# The main job's build step, from the tree's root; it builds the pad server
# that the server demonstration runs.
check main-job 'button  pressed: region 2 "OK"' \
    bash -c "cd '$source' && cmake --build --preset default --target run-example"
# The list is read whole first: a reader that stops at the first match
# would leave ninja writing into a closed pipe (SIGPIPE under pipefail).
inputs=$(ninja -C "$source/build/default" -t inputs run-example)
if [[ $'\n'"$inputs"$'\n' != *$'\n'src/standalone/tandrel-remote-standalone$'\n'* ]]; then
    echo "FAIL main-job: run-example does not build tandrel-remote-standalone"
    failures=$((failures + 1))
fi

check install 'signature saved as signature.bmp' bash -euo pipefail -c "$(block install)"

# The server ends when its standard input ends. Its control FIFO goes into
# a home folder of the test's own.
check remote-server '' env HOME="$work/home" bash -euo pipefail -c "$(block remote-server)" </dev/null
[ -p "$work/home/.cache/morvane/pads" ] || {
    echo "FAIL remote-server: no control FIFO in the home folder"
    failures=$((failures + 1))
}

block java-program >MyProgram.java
check java-run '^[0-9]+,[0-9]+ down$' bash -euo pipefail -c "$(block java-run)"
# The same program with no pad: a message, no exception.
java_command=$(block java-run | sed -n 's/^.* -- \(java .*\)$/\1/p')
check java-no-pad '^No signature pad found\.$' bash -euo pipefail -c "$java_command"
if grep -q Exception "$work/java-no-pad.out"; then
    echo "FAIL java-no-pad: an exception"
    failures=$((failures + 1))
fi

check java-example 'signature saved as' bash -euo pipefail -c "$(block java-example)"

check pdf-demo 'No syntax or stream encoding errors found' bash -euo pipefail -c "$(block pdf-demo)"
for file in signed.pdf signed.png; do
    if [ ! -s "$source/build/default/pdf/$file" ]; then
        echo "FAIL pdf-demo: no build/default/pdf/$file"
        failures=$((failures + 1))
    fi
done

# Run from the tree's root folder, the commands leave only files that git
# ignores (the test's own outputs, prefix and home folder aside).
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    kept=()
    for file in *; do
        case $file in build | examples | opt | home | *.out) continue ;; esac
        git -C "$source" check-ignore -q --no-index -- "$file" || kept+=("$file")
    done
    if [ ${#kept[@]} -ne 0 ]; then
        echo "FAIL left-files: .gitignore does not ignore what the commands leave: ${kept[*]}"
        failures=$((failures + 1))
    else
        echo "ok   left-files"
    fi
fi

if [ $failures -ne 0 ]; then
    echo "$failures of the README's commands failed"
    exit 1
fi
echo "the README's commands work as written"
