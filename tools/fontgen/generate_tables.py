#!/usr/bin/env python3
"""Writes the font tables of src/graphics/fonts/ from the glyph sources here.

    tools/fontgen/generate_tables.py [--mono-coverage]

reads default-font.txt (the hand-drawn default font, see its header) and
mono-<W>x<H>.txt (the monospaced fonts, written by render_mono, same glyph
block format, with the hand-drawn replacements of mono-<W>x<H>-edits.txt
applied) and rewrites morvane_default.cpp and ubuntu_mono_e_<N>pt.cpp.
It checks coverage and metrics and fails without writing on any error.
With --mono-coverage it only prints the code points of the monospaced fonts,
one hexadecimal number a line, for render_mono.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUT_DIR = os.path.join(ROOT, "src", "graphics", "fonts")

RASTER_CAPACITY = 200


def default_coverage():
    cps = [0]
    cps += range(0x20, 0x7F)
    cps += range(0xA0, 0x180)
    cps += [0x192]
    cps += range(0x400, 0x49C)
    cps += range(0x1E00, 0x1E2C)
    cps += [0x1EC8, 0x1EC9, 0x20A7, 0x20AC]
    cps += range(0x2190, 0x2194)
    return list(cps)


def mono_coverage():
    return [cp for cp in default_coverage() if cp not in (0, 0xA0)]


# name, cell width, cell height, descent
MONO_FONTS = [
    ("ubuntu_mono_e_12pt", 6, 12, 2),
    ("ubuntu_mono_e_16pt", 8, 17, 3),
    ("ubuntu_mono_e_24pt", 12, 25, 5),
    ("ubuntu_mono_e_30pt", 15, 31, 6),
]

COMBINING = {0xA8, 0xB8}


class Glyph:
    def __init__(self, rows, descent):
        if not rows:
            raise ValueError("glyph without rows")
        width = len(rows[0])
        for r in rows:
            if len(r) != width or any(c not in "#." for c in r):
                raise ValueError("bad glyph row %r" % r)
        self.rows = [list(r) for r in rows]
        self.descent = descent

    @property
    def width(self):
        return len(self.rows[0])

    @property
    def height(self):
        return len(self.rows)

    def copy(self):
        return Glyph(["".join(r) for r in self.rows], self.descent)


def blank(width, height):
    return [["."] * width for _ in range(height)]


def paste(canvas, glyph_rows, x, y):
    for j, row in enumerate(glyph_rows):
        for i, c in enumerate(row):
            if c == "#":
                canvas[y + j][x + i] = "#"


def pick_variant(variants, width):
    fitting = [v for v in variants if v["glyph"].width <= width]
    if fitting:
        return max(fitting, key=lambda v: v["glyph"].width)
    return min(variants, key=lambda v: v["glyph"].width)


def apply_mark(base, variants):
    mark = pick_variant(variants, base.width)
    m = mark["glyph"]
    width = max(base.width, m.width)
    bx = (width - base.width) // 2
    gap = 1 if (mark["where"] == "above" or mark["gap"]) else 0
    if mark["where"] == "above":
        rows = blank(width, m.height + gap + base.height)
        mx = (width - m.width) // 2
        paste(rows, m.rows, mx, 0)
        paste(rows, base.rows, bx, m.height + gap)
        descent = base.descent
    else:
        rows = blank(width, base.height + gap + m.height)
        if mark["align"] == "right":
            mx = bx + base.width - m.width
        else:
            mx = (width - m.width) // 2
        paste(rows, base.rows, bx, 0)
        paste(rows, m.rows, max(mx, 0), base.height + gap)
        descent = base.descent + gap + m.height
    return Glyph(["".join(r) for r in rows], descent)


def apply_apos(base):
    rows = blank(base.width + 2, base.height)
    paste(rows, base.rows, 0, 0)
    rows[0][base.width + 1] = "#"
    rows[1][base.width + 1] = "#"
    return Glyph(["".join(r) for r in rows], base.descent)


def apply_tail(base):
    rows = blank(base.width + 1, base.height + 1)
    paste(rows, base.rows, 0, 0)
    rows[base.height - 1][base.width] = "#"
    rows[base.height][base.width] = "#"
    return Glyph(["".join(r) for r in rows], base.descent + 1)


def parse_key(token):
    if token.startswith("U+"):
        return int(token[2:], 16)
    if token.startswith("@"):
        return token
    raise ValueError("bad glyph key %r" % token)


def read_source(path):
    """Returns (glyphs by key, marks by name, compose rules by code point)."""
    glyphs, marks, composes = {}, {}, {}
    header, rows = None, []

    def finish():
        nonlocal header, rows
        if header is None:
            return
        kind, args, lineno = header
        if kind == "glyph":
            key = parse_key(args[0])
            if args[1] != "descent":
                raise ValueError("%s:%d: expected 'descent'" % (path, lineno))
            if key in glyphs:
                raise ValueError("%s:%d: glyph %r twice" % (path, lineno, key))
            glyphs[key] = Glyph(rows, int(args[2]))
        else:
            name, where = args[0], args[1]
            marks.setdefault(name, []).append({
                "glyph": Glyph(rows, 0),
                "where": where,
                "gap": "gap" in args[2:],
                "align": "right" if "right" in args[2:] else "center",
            })
        header, rows = None, []

    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            text = line.split(";", 1)[0].strip()
            if not text:
                if not line.strip().startswith(";"):
                    finish()
                continue
            words = text.split()
            if words[0] in ("glyph", "mark"):
                finish()
                header = (words[0], words[1:], lineno)
            elif words[0] == "compose":
                finish()
                key = parse_key(words[1])
                if words[2] != "=":
                    raise ValueError("%s:%d: expected '='" % (path, lineno))
                if key in composes:
                    raise ValueError("%s:%d: compose %r twice" % (path, lineno, key))
                composes[key] = (parse_key(words[3]), words[4:])
            elif header is not None:
                rows.append(text)
            else:
                raise ValueError("%s:%d: pixels outside a glyph" % (path, lineno))
    finish()
    return glyphs, marks, composes


def resolve(key, glyphs, marks, composes, seen=()):
    if key in glyphs:
        return glyphs[key]
    if key not in composes:
        raise ValueError("no glyph for %r" % (key,))
    if key in seen:
        raise ValueError("composition cycle at %r" % (key,))
    base_key, ops = composes[key]
    g = resolve(base_key, glyphs, marks, composes, seen + (key,)).copy()
    for op in ops:
        if op == "apos":
            g = apply_apos(g)
        elif op == "tail":
            g = apply_tail(g)
        elif op in marks:
            g = apply_mark(g, marks[op])
        else:
            raise ValueError("unknown operation %r for %r" % (op, key))
    glyphs[key] = g
    return g


def pack(glyph):
    bits = [1 if c == "#" else 0 for row in glyph.rows for c in row]
    out = []
    for i in range(0, len(bits), 8):
        chunk = bits[i:i + 8] + [0] * (8 - len(bits[i:i + 8]))
        v = 0
        for b in chunk:
            v = (v << 1) | b
        out.append(v)
    return out


def load_font(path, coverage, edits_path=None):
    glyphs, marks, composes = read_source(path)
    if edits_path is not None and os.path.exists(edits_path):
        edited, _, _ = read_source(edits_path)
        for key in edited:
            if key not in glyphs:
                raise ValueError("%s: %r replaces no glyph" % (edits_path, key))
        glyphs.update(edited)
    table = {}
    for cp in coverage:
        table[cp] = resolve(cp, glyphs, marks, composes)
    extra = sorted(k for k in list(glyphs) + list(composes)
                   if isinstance(k, int) and k not in table)
    if extra:
        raise ValueError("%s: glyphs outside the coverage: %s"
                         % (path, ", ".join("U+%04X" % k for k in extra)))
    return table


def check_default(table):
    errors = []
    for cp, g in table.items():
        raster = len(pack(g))
        if not (1 <= g.width <= 9 and 1 <= g.height <= 10 and 0 <= g.descent <= 3
                and g.descent <= g.height and raster <= 9):
            errors.append("U+%04X: %dx%d descent %d raster %d" % (cp, g.width, g.height,
                                                                  g.descent, raster))
        if 0x20 <= cp <= 0x7E and not (1 <= g.width <= 5 and g.height - g.descent <= 6
                                      and g.descent <= 2):
            errors.append("U+%04X: outside the ASCII metrics" % cp)
    if errors:
        raise ValueError("default font metrics:\n  " + "\n  ".join(errors))


def check_mono(name, table, width, height, descent):
    for cp, g in table.items():
        if (g.width, g.height, g.descent) != (width, height, descent):
            raise ValueError("%s U+%04X: %dx%d descent %d, cell is %dx%d descent %d"
                             % (name, cp, g.width, g.height, g.descent, width, height, descent))


HEADER = [
    "// Generated by tools/fontgen/generate_tables.py; edit the glyph source there.",
    "// clang-format off",
    "#include <cstdint>",
    "",
    '#include "morvane/morvane-fonts.h"',
]

MONO_LOOKUP = "ubuntu_mono_e_lookup"


def lookup_lines(lookup_name, cps):
    lines = ["const int32_t %s[%d] = {" % (lookup_name, len(cps))]
    for i in range(0, len(cps), 8):
        lines.append("    " + " ".join("0x%04X," % cp for cp in cps[i:i + 8]))
    return lines + ["};", ""]


def emit_mono_lookup(cps):
    """The code points the monospaced fonts share, written once."""
    lines = ["// The code points of the monospaced fonts, in ascending order."] + HEADER
    lines += ['#include "mono_lookup.h"', ""]
    lines += lookup_lines(MONO_LOOKUP, cps)
    lines.append("// clang-format on")
    return "\n".join(lines) + "\n"


def emit(name, table, lookup_name, data_name, comment, internal, shared_lookup=False):
    cps = sorted(table)
    lines = ["// %s" % comment] + HEADER
    if shared_lookup:
        lines.append('#include "mono_lookup.h"')
    lines.append("")
    if internal:
        lines += ["namespace {", ""]
    if not shared_lookup:
        lines += lookup_lines(lookup_name, cps)
    lines.append("const morvane_font_char %s[%d] = {" % (data_name, len(cps)))
    for cp in cps:
        g = table[cp]
        raster = pack(g)
        assert len(raster) <= RASTER_CAPACITY
        combine = 1 if (cp in COMBINING and not internal) else 0
        lines.append("    /* U+%04X */ {%d, %d, %d, %d, %d, {%s}}," % (
            cp, g.width, g.height, g.descent, combine, len(raster),
            ", ".join("0x%02X" % b for b in raster)))
    lines += ["};", ""]
    if internal:
        lines += ["}  // namespace", ""]
    lines.append("const morvane_enhanced_font %s = {1, %d, %s, %s};"
                 % (name, len(cps), lookup_name, data_name))
    lines.append("// clang-format on")
    return "\n".join(lines) + "\n"


def main():
    outputs = {}
    table = load_font(os.path.join(HERE, "default-font.txt"), default_coverage())
    check_default(table)
    body = emit("morvane_default", table, "morvane_default_lookup", "morvane_default_data",
                "The built-in default font: small proportional one-bit glyphs.", False)
    outputs["morvane_default.cpp"] = body
    for name, w, h, d in MONO_FONTS:
        src = os.path.join(HERE, "mono-%dx%d.txt" % (w, h))
        mono = load_font(src, mono_coverage(), os.path.join(HERE, "mono-%dx%d-edits.txt" % (w, h)))
        check_mono(name, mono, w, h, d)
        if sorted(mono) != mono_coverage():
            raise ValueError("%s does not cover the monospaced code points" % name)
        outputs[name + ".cpp"] = emit(
            name, mono, MONO_LOOKUP, "kGlyphs",
            "Monospaced one-bit font in cells of %dx%d pixels, descent %d, rendered from "
            "DejaVu Sans Mono." % (w, h, d), True, shared_lookup=True)
    outputs["ubuntu_mono_e_lookup.cpp"] = emit_mono_lookup(mono_coverage())
    for file_name, text in outputs.items():
        with open(os.path.join(OUT_DIR, file_name), "w", encoding="utf-8") as f:
            f.write(text)
        print("wrote", os.path.relpath(os.path.join(OUT_DIR, file_name), ROOT))


if __name__ == "__main__":
    if sys.argv[1:] == ["--mono-coverage"]:
        print("\n".join("%04X" % cp for cp in mono_coverage()))
        sys.exit(0)
    try:
        main()
    except ValueError as e:
        sys.exit("generate_tables: %s" % e)
