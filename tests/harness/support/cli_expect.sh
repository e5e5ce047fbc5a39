# Shared by the command-line tests (sourced): `expect` runs a command and
# checks its exit status and output; `finish` ends the test with the verdict.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME STATUS STREAM PATTERN -- COMMAND...: runs COMMAND and checks its
# exit status and that STREAM (stdout or stderr) matches the extended regular
# expression PATTERN (an empty PATTERN checks the status only).
expect() {
    local name=$1 status=$2 stream=$3 pattern=$4
    shift 5
    "$@" >"$work/stdout" 2>"$work/stderr"
    local got=$?
    if [ "$got" -ne "$status" ] || { [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$work/$stream"; }; then
        echo "FAIL $name: status $got (wanted $status), $stream not matching '$pattern'"
        echo "--- stdout"; cat "$work/stdout"; echo "--- stderr"; cat "$work/stderr"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# expect_value_refused NAME TEXT OPTION VALUE -- COMMAND...: runs COMMAND
# OPTION VALUE, which must end with status 2 and say on standard error
# "TEXT 'VALUE'" (TEXT an extended regular expression, VALUE taken as it is).
expect_value_refused() {
    local name=$1 text=$2 option=$3 value=$4
    shift 5
    local value_pattern
    value_pattern=$(printf '%s' "$value" | sed 's/[][\.*^$+?(){}|]/\\&/g')
    expect "$name" 2 stderr "^$text '$value_pattern'\$" -- "$@" "$option" "$value"
}

# expect_unwritable_paths NAME TEXT OPTION -- COMMAND...: runs COMMAND OPTION
# PATH with a PATH in a missing folder, then one under a regular file; each
# must end with status 2 and say on standard error "TEXT 'PATH': REASON"
# (TEXT an extended regular expression) before any work, writing nothing on
# standard output and nothing on disk.
expect_unwritable_paths() {
    local name=$1 text=$2 option=$3
    shift 4
    : >"$work/plain"
    local case kind path reason
    for case in "missing-folder|$work/missing/new|No such file or directory" \
        "under-a-file|$work/plain/new|Not a directory"; do
        IFS='|' read -r kind path reason <<<"$case"
        expect "$name-$kind" 2 stderr "^$text '$path': $reason\$" -- "$@" "$option" "$path"
        [ -s "$work/stdout" ] && fail "$name-$kind" "went on to work"
    done
    [ -e "$work/missing" ] && fail "$name-missing-folder" "made $work/missing"
    [ -s "$work/plain" ] && fail "$name-under-a-file" "wrote into $work/plain"
}

# fail NAME WHY: records a failed check of the caller's own.
fail() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}

finish() {
    [ "$failures" -eq 0 ]
}
