#!/usr/bin/env python3
"""Fails when a file of the library includes a header of a layer target it may not use.

The layer map (written by CMake into the build tree as layers.txt) has one
line per layer target, folders relative to src/:
  <target> | <layer targets its target_link_libraries line names> | <its folder> | <its source folders>
A file belongs to the target whose source folders hold it (for a folder
that no target of this build compiles, such as base/windows/ on Linux, the
target of the nearest folder above it). A header at the root of a folder
that makes several layer targets (drivers/local_driver.h) belongs to each
of them. Every header a file includes, "..." or <...>, that is a file of
src/ must, for each target the file belongs to, belong to that target or
to one its line names; the public headers in include/, generated headers
and system headers are not layers.
Usage: check-layers.py <source dir> <layer map>
"""
import pathlib
import posixpath
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*("([^"]+)"|<([^>]+)>)')
CHECKED = (".h", ".cpp", ".c", ".in")
SOURCES = (".cpp", ".c")


class Layer:
    def __init__(self, uses, folder, source_folders):
        self.uses = uses
        self.folder = folder
        self.source_folders = source_folders


def load_map(path):
    layers = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip():
            continue
        target, uses, folder, source_folders = (part.split() for part in line.split("|"))
        layers[target[0]] = Layer(set(uses), folder[0], source_folders)
    return layers


def nearest(folder, candidates):
    """The targets of the longest of `candidates` ((target, folder) pairs) holding `folder`."""
    best, owners = -1, set()
    for target, candidate in candidates:
        if folder == candidate or folder.startswith(candidate + "/"):
            if len(candidate) > best:
                best, owners = len(candidate), set()
            if len(candidate) == best:
                owners.add(target)
    return owners


def owners_of(relative, layers):
    """The layer targets a file (a path under src/) belongs to."""
    folder = posixpath.dirname(relative)
    if not relative.endswith(SOURCES):
        sharing = {target for target, layer in layers.items() if layer.folder == folder}
        if len(sharing) > 1:
            return sharing
    return nearest(folder, [(t, f) for t, layer in layers.items() for f in layer.source_folders]) or \
        nearest(folder, [(t, layer.folder) for t, layer in layers.items()])


def resolve(header, quoted, including, src):
    """The path under src/ of the file an include names, or None outside src/."""
    candidates = [posixpath.join(posixpath.dirname(including), header)] if quoted else []
    candidates.append(header)
    for candidate in candidates:
        if (src / candidate).is_file():
            return posixpath.normpath(candidate)
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1]) / "src"
    layers = load_map(sys.argv[2])
    failures = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in CHECKED or not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        own = owners_of(relative, layers)
        if not own:
            failures.append(f"src/{relative}: the file is in no layer (add its folder with morvane_add_layer)")
            continue
        for number, text in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(text)
            if not match:
                continue
            written, header = match.group(1), match.group(2) or match.group(3)
            if header.startswith("../"):
                failures.append(f"src/{relative}:{number}: relative include {written}")
                continue
            used_file = resolve(header, match.group(2) is not None, relative, src)
            used = owners_of(used_file, layers) if used_file else set()
            for target in sorted(own):
                allowed = layers[target].uses | {target}
                if used and not used & allowed:
                    failures.append(
                        f"src/{relative}:{number}: layer '{target}' includes {written} of layer "
                        f"'{' '.join(sorted(used))}', which it may not use (it may use: "
                        f"{' '.join(sorted(allowed))})")
    for failure in failures:
        print(failure)
    if failures:
        print(f"layering check failed: {len(failures)} include(s) out of place")
        return 1
    print(f"layering check passed: {len(layers)} layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
