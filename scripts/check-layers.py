#!/usr/bin/env python3
"""Fails when a file of the library includes a header of a layer it may not use.

The layer map (written by CMake into the build tree as layers.txt) has one
line per layer: its folder under src/, then the folders of the layers its
target_link_libraries line names. A file may include headers of its own
layer, of the layers named there, and the public headers in include/.
Usage: check-layers.py <source dir> <layer map>
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def load_map(path):
    layers = {}
    for line in pathlib.Path(path).read_text().splitlines():
        words = line.split()
        if words:
            # Two targets of one folder (the Windows drivers' logic beside
            # the Linux driver) share what they may use.
            layers.setdefault(words[0], set()).update(words[1:])
    return layers


def layer_of(relative, layers):
    """The longest layer folder that holds `relative` (a path under src/)."""
    best = None
    for folder in layers:
        if relative == folder or relative.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1]) / "src"
    layers = load_map(sys.argv[2])
    failures = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c", ".in") or not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        own = layer_of(relative, layers)
        if own is None:
            failures.append(f"src/{relative}: the file is in no layer (add its folder with morvane_add_layer)")
            continue
        allowed = layers[own] | {own}
        for number, text in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(text)
            if not match:
                continue
            header = match.group(1)
            if header.startswith("../"):
                failures.append(f"src/{relative}:{number}: relative include \"{header}\"")
                continue
            used = layer_of(header, layers)
            if used is not None and used not in allowed:
                failures.append(
                    f"src/{relative}:{number}: layer '{own}' includes \"{header}\" of layer "
                    f"'{used}', which it may not use (it may use: {' '.join(sorted(allowed))})")
    for failure in failures:
        print(failure)
    if failures:
        print(f"layering check failed: {len(failures)} include(s) out of place")
        return 1
    print(f"layering check passed: {len(layers)} layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
