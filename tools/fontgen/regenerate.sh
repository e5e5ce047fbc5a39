#!/bin/sh
# Rewrites the font tables in src/graphics/fonts/.
#
#   tools/fontgen/regenerate.sh          tables from the glyph sources only
#   tools/fontgen/regenerate.sh --mono   first re-render mono-*.txt from
#                                        DejaVu Sans Mono (needs a C++
#                                        compiler, libfreetype-dev and
#                                        fonts-dejavu-core)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
fonts=/usr/share/fonts/truetype/dejavu

if [ "${1:-}" = "--mono" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    c++ -std=c++20 -O2 -Wall -Wextra -o "$work/render_mono" "$here/render_mono.cpp" \
        $(pkg-config --cflags --libs freetype2)
    python3 "$here/generate_tables.py" --mono-coverage > "$work/coverage"
    # pixels per em, cell width, cell height, descent
    for size in "10 6 12 2" "13 8 17 3" "20 12 25 5" "25 15 31 6"; do
        set -- $size
        "$work/render_mono" "$1" "$2" "$3" "$4" "$here/mono-$2x$3.txt" \
            "$fonts/DejaVuSansMono.ttf" "$fonts/DejaVuSans.ttf" < "$work/coverage"
    done
fi
python3 "$here/generate_tables.py"
