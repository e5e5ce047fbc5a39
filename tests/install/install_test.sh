#!/usr/bin/env bash
# Installs the kit into a temporary prefix, builds a program outside the
# tree against it both ways a user would (pkg-config, and find_package in a
# CMake project), then runs each against a simulated pad.
#
#   install_test.sh BUILD_DIR SOURCE_DIR C_COMPILER C_FLAGS LINKER_FLAGS \
#                   [RUNNER...] SIMPAD_RUN -- [RUNNER...]
#
# simpad-run comes with the words that start it; the words after -- start a
# program built here (an emulator in a cross build, none natively).
set -euo pipefail
build=$1
source=$2
cc=$3
cflags=$4
ldflags=$5
shift 5
simpad_run=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do simpad_run+=("$1"); shift; done
shift
runner=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
consumer=$source/tests/install/consumer

# shown_on_failure LOG COMMAND...: runs COMMAND with its output in LOG, and
# shows LOG when it fails (the compiler's messages go to standard output).
shown_on_failure() {
    local log=$1
    shift
    if ! "$@" >>"$log" 2>&1; then
        echo "failed: $*" >&2
        cat "$log" >&2
        exit 1
    fi
}

shown_on_failure "$work/install.log" cmake --install "$build" --prefix "$prefix"
library=$(find "$prefix" -name libmorvane-ordavis.so -print -quit)
if [ -z "$library" ]; then
    echo "no libmorvane-ordavis.so under $prefix" >&2
    exit 1
fi
libdir=$(dirname "$library")
for file in "$libdir/pkgconfig/morvane-ordavis.pc" \
    "$libdir/cmake/morvane-ordavis/morvane-ordavis-config.cmake" \
    "$prefix/lib/udev/rules.d/70-morvane-ordavis.rules" \
    "$prefix/include/morvane/morvane-ordavis.h" \
    "$prefix/share/doc/morvane/LICENSE-DejaVu.txt"; do
    if [ ! -f "$file" ]; then
        echo "not installed: $file" >&2
        exit 1
    fi
done
echo "udev rule: $(grep -v '^#' "$prefix/lib/udev/rules.d/70-morvane-ordavis.rules")"

# pkg-config
export PKG_CONFIG_PATH=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs morvane-ordavis)
echo "pkg-config --cflags --libs morvane-ordavis: $flags"
# shellcheck disable=SC2086 # the flags are lists of words
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $cflags "$consumer/pad_probe.c" \
    -o "$work/pad_probe_pkg_config" $flags -Wl,-rpath,"$libdir" $ldflags

# The installed headers are also C++20 without extensions.
# shellcheck disable=SC2086
c++ -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -x c++ \
    $(pkg-config --cflags morvane-ordavis) "$consumer/pad_probe.c"

# Every name an installed header declares for export links against the
# installed library: a program that takes the address of each one.
headers=$(cd "$prefix/include" && find morvane -name '*.h' | LC_ALL=C sort)
for header in $headers; do echo "#include \"$header\""; done >"$work/all_headers.c"
# shellcheck disable=SC2086
"$cc" -std=c99 $cflags -I"$prefix/include" -E "$work/all_headers.c" -o "$work/all_headers.i"
python3 "$source/tests/install/exported_declarations.py" "$work/all_headers.i" "$prefix/include" \
    >"$work/declared.txt"
if [ ! -s "$work/declared.txt" ]; then
    echo "the installed headers declare no exported name" >&2
    exit 1
fi
{
    cat "$work/all_headers.c"
    echo 'const void *const declared[] = {'
    sed 's/.*/    (const void *)\&&,/' "$work/declared.txt"
    echo '};'
    echo 'int main(void) { return declared[0] == 0; }'
} >"$work/declared.c"
# shellcheck disable=SC2086
shown_on_failure "$work/declared.log" "$cc" -std=c99 -Wall -Werror $cflags "$work/declared.c" \
    -o "$work/declared" $flags -Wl,-rpath,"$libdir" $ldflags
"${runner[@]}" "$work/declared"
echo "the $(wc -l <"$work/declared.txt") names the installed headers declare link against the installed library"

# find_package
shown_on_failure "$work/consumer.log" cmake -S "$consumer" -B "$work/consumer" -G Ninja \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
shown_on_failure "$work/consumer.log" cmake --build "$work/consumer"

for program in "$work/pad_probe_pkg_config" "$work/consumer/pad_probe"; do
    # What ldd prints, from the program's own loader, which runs where the
    # program runs. Read whole before matching: grep -q stops early, and
    # under pipefail the writer's SIGPIPE would fail the test.
    loader=$(readelf -l "$program" | sed -n 's/.*Requesting program interpreter: \(.*\)]$/\1/p')
    libraries=$("${runner[@]}" "$loader" --list "$program")
    if ! grep -q "$libdir/libmorvane-ordavis.so" <<<"$libraries"; then
        echo "$program does not use the installed library:" >&2
        echo "$libraries" >&2
        exit 1
    fi
    output=$("${simpad_run[@]}" -- "${runner[@]}" "$program")
    echo "$output"
    if ! grep -q '^opened /dev/hidraw0: Morvane Simulated Pad' <<<"$output"; then
        echo "$program did not open the simulated pad" >&2
        exit 1
    fi
done
echo "installed kit builds and runs both ways"
