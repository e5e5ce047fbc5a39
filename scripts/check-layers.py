#!/usr/bin/env python3
"""Fails when a file of the library includes a header of a layer target it may not use,
or a file of the folders built on it (the tools, the benchmarks, the test harness) one of
a folder at its own level or above.

The layer map (written by CMake into the build tree as layers.txt) has one
line per layer target, folders relative to src/:
  <target> | <layer targets its target_link_libraries line names> | <its folder> | <its source folders>
The include map (layer-includes.txt beside it) has one line per layer target:
  <target> | <the folders its compiles search, in the compiler's order, ;-separated>
A file belongs to the target whose source folders hold it (for a folder
that no target of this build compiles, such as base/windows/ on Linux, the
target of the nearest folder above it); folders hold a file by whole path
components (device2/ is not in device/). A file other than a .cpp or .c
at the root of a folder that makes several layer targets
(drivers/local_driver.h) belongs to each of them.

Every file of src/ is read, whatever its suffix (a .def or .inc table is
included as much as a header), but for the build files (CMakeLists.txt,
*.cmake) and the layer order (layer-order.txt), whose '#' lines are
comments: a UTF-8 byte-order mark is dropped, its lines are joined where a
backslash ends them and its comments blanked, as the compiler does (a '
inside a number such as 1'000 or 0xFF'FF is a digit separator, not the
start of a character literal), and every #include, #include_next or #import
in it must name its header as "..." or <...> without a '..' in the path
(with a macro the check could not tell what it includes). Each header is
looked for where the compiler looks for it, for each target the file
belongs to: a "..." one first in the file's own folder, then in the
target's include folders in order. When the file found (links followed) is
one of src/, it must belong to that target or to one its line names; the
public headers in include/, generated headers and system headers are not
layers. A .cpp, .c or .h file in no layer, or any file in no layer that
includes something, fails too.

The folders outside src/ that build on the library are ordered by the lines
of src/layer-order.txt whose second word is a folder ("<part> <folder>/
<what it holds>"), lower to higher; a file belongs to the longest folder
holding it. Each C or C++ file there may include headers of its own folder,
of the folders of lower parts and of no ordered folder (the library, the
public headers, the plug-in, the test suites), never with '..' in the path.
Its headers are looked for as its compiles look for them (the build's
compile_commands.json): for a file no compile names, as those of the files
of its folder (or the nearest folder above with compiled files), else of
its part, look.
Usage: check-layers.py <source dir> <layer map> <include map> <compile commands>
"""
import json
import os
import pathlib
import posixpath
import re
import shlex
import sys

DIRECTIVE = re.compile(r"^\s*#\s*(?:include_next|include|import)\b\s*(.*?)\s*$")
HEADER = re.compile(r'^(?:"([^"]+)"|<([^>]+)>)$')
# String and character literals are kept (a "//" or "/*" inside one is no
# comment); comments are blanked. Identifiers and numbers are kept whole, so
# that the ' of a digit separator (1'000) starts no character literal while
# that of a prefixed literal (u8'a') still does.
COMMENT = re.compile(r'("(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|[A-Za-z_]\w*|'
                     r'\.?\d(?:[eEpP][+-]|\'\w|[\w.])*)|/\*.*?\*/|//[^\n]*', re.S)
SOURCES = (".cpp", ".c")
CODE = (".cpp", ".c", ".h")
# The files of the ordered folders outside src/ that are read (their scripts'
# "# include ..." comments are no directives).
PART_CODE = (".cpp", ".c", ".h", ".hpp", ".inc", ".def")
# The compiler options that add an include folder, by where the folder is
# searched: for "..." includes only, or for both kinds.
QUOTE_ONLY = ("-iquote",)
SEARCHED = ("-I", "-isystem", "-idirafter")


class Layer:
    def __init__(self, uses, folder, source_folders):
        self.uses = uses
        self.folder = folder
        self.source_folders = source_folders
        self.include_folders = []


def load_map(path, include_path):
    layers = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip():
            continue
        target, uses, folder, source_folders = (part.split() for part in line.split("|"))
        layers[target[0]] = Layer(set(uses), folder[0], source_folders)
    for line in pathlib.Path(include_path).read_text().splitlines():
        if not line.strip():
            continue
        target, folders = line.split("|", 1)
        layers[target.strip()].include_folders = [f for f in folders.strip().split(";") if f]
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


def directives(text):
    """(line number, operand) of each include directive of `text`.

    Lines ending in a backslash are joined to the next one (the number is
    that of the first), then comments are blanked, keeping the line breaks
    of the block comments so that the numbers stay right.
    """
    numbers, lines, pending, start = [], [], "", 1
    for number, line in enumerate(text.replace("\r\n", "\n").split("\n"), 1):
        if not pending:
            start = number
        if line.endswith("\\"):
            pending += line[:-1]
            continue
        numbers.append(start)
        lines.append(pending + line)
        pending = ""
    if pending:
        numbers.append(start)
        lines.append(pending)
    blanked = COMMENT.sub(lambda m: m.group(1) or " " + "\n" * m.group(0).count("\n"), "\n".join(lines))
    for number, line in zip(numbers, blanked.split("\n")):
        match = DIRECTIVE.match(line)
        if match:
            yield number, match.group(1)


def resolve(header, quoted, including, layer, src):
    """The path under src/ of the file the compiler finds for an include
    from `including` (a path under src/) in `layer`, or None when it finds
    none there."""
    folders = [src / posixpath.dirname(including)] if quoted else []
    folders += [pathlib.Path(folder) for folder in layer.include_folders]
    for folder in folders:
        candidate = folder / header
        if candidate.is_file():
            found = pathlib.Path(os.path.realpath(candidate))
            return found.relative_to(src).as_posix() if found.is_relative_to(src) else None
    return None


def named_header(shown, number, operand, advice):
    """(header, whether it is named in quotes, None) for an include the check
    can follow, else (None, False, its failure); `advice` says where to name
    a header from instead of climbing with '..'."""
    match = HEADER.match(operand)
    if not match:
        return None, False, (f"{shown}:{number}: the check cannot tell which header "
                             f"'{operand}' names (write it as \"...\" or <...>)")
    header = match.group(1) or match.group(2)
    if ".." in re.split(r"[/\\]", header):
        return None, False, f"{shown}:{number}: {operand} climbs with '..' (name the header {advice})"
    return header, match.group(1) is not None, None


def is_build_file(relative):
    """Whether a file is one of the build's own, not C or C++."""
    return (posixpath.basename(relative) == "CMakeLists.txt" or relative.endswith(".cmake")
            or relative == "layer-order.txt")


def check_file(path, relative, layers, src):
    """The failures of one file of src/."""
    if is_build_file(relative):
        found = []
    else:
        found = list(directives(path.read_bytes().decode("utf-8-sig", errors="replace")))
    own = owners_of(relative, layers)
    if not own:
        if relative.endswith(CODE) or found:
            return [f"src/{relative}: the file is in no layer (add its folder with morvane_add_layer)"]
        return []
    failures = []
    for number, operand in found:
        header, quoted, failure = named_header(f"src/{relative}", number, operand,
                                               "from src/, include/ or the file's own folder")
        if failure:
            failures.append(failure)
            continue
        for target in sorted(own):
            used_file = resolve(header, quoted, relative, layers[target], src)
            used = owners_of(used_file, layers) if used_file else set()
            allowed = layers[target].uses | {target}
            if used and not used & allowed:
                failures.append(
                    f"src/{relative}:{number}: layer '{target}' includes {operand} of layer "
                    f"'{' '.join(sorted(used))}', which it may not use (it may use: "
                    f"{' '.join(sorted(allowed))})")
    return failures


class Part:
    def __init__(self, name, level, folder):
        self.name = name
        self.level = level
        self.folder = folder


def load_parts(order_path):
    """The ordered folders outside src/: the order's lines whose second word ends in '/'."""
    parts, levels = [], []
    for line in pathlib.Path(order_path).read_text().splitlines():
        words = line.split()
        if not words or words[0].startswith("#") or len(words) < 2 or not words[1].endswith("/"):
            continue
        if words[0] not in levels:
            levels.append(words[0])
        parts.append(Part(words[0], levels.index(words[0]), words[1].rstrip("/")))
    return parts


def part_of(relative, parts):
    """The ordered folder holding a file (a path under the source dir), or None."""
    holding = [p for p in parts if relative.startswith(p.folder + "/")]
    return max(holding, key=lambda p: len(p.folder)) if holding else None


def load_searches(path, root):
    """{file under `root`: ([folders for "..." only], [folders for both])} of its compiles."""
    searches = {}
    for entry in json.loads(pathlib.Path(path).read_text()):
        directory = pathlib.Path(entry["directory"])
        words = entry.get("arguments") or shlex.split(entry["command"])
        quote, both = [], []
        for index, word in enumerate(words):
            for option in QUOTE_ONLY + SEARCHED:
                if word.startswith(option) and not word.startswith(option + "-"):
                    folder = word[len(option):] or (words[index + 1] if index + 1 < len(words) else "")
                    if folder:
                        (quote if option in QUOTE_ONLY else both).append(os.path.realpath(directory / folder))
                    break
        source = pathlib.Path(os.path.realpath(directory / entry["file"]))
        if source.is_relative_to(root):
            known = searches.setdefault(source.relative_to(root).as_posix(), ([], []))
            known[0].extend(f for f in quote if f not in known[0])
            known[1].extend(f for f in both if f not in known[1])
    return searches


def search_of(relative, part, searches):
    """Where the compiler looks for the headers of a file outside src/."""
    if relative in searches:
        return searches[relative]
    folder = posixpath.dirname(relative)
    while True:
        inside = [s for f, s in searches.items() if posixpath.dirname(f) == folder]
        if inside or folder in ("", part.folder):
            break
        folder = posixpath.dirname(folder)
    if not inside:
        inside = [s for f, s in searches.items() if f.startswith(part.folder + "/")]
    quote, both = [], []
    for q, b in inside:
        quote.extend(f for f in q if f not in quote)
        both.extend(f for f in b if f not in both)
    return quote, both


def check_part_file(path, relative, part, parts, searches, root):
    """The failures of one C or C++ file of an ordered folder outside src/."""
    failures = []
    quote, both = search_of(relative, part, searches)
    for number, operand in directives(path.read_bytes().decode("utf-8-sig", errors="replace")):
        header, quoted, failure = named_header(
            relative, number, operand, "from an include folder of its target or the file's own folder")
        if failure:
            failures.append(failure)
            continue
        folders = [str(path.parent)] + quote if quoted else []
        for folder in folders + both:
            candidate = pathlib.Path(folder) / header
            if candidate.is_file():
                found = pathlib.Path(os.path.realpath(candidate))
                used = part_of(found.relative_to(root).as_posix(), parts) \
                    if found.is_relative_to(root) else None
                if used is not None and used is not part and used.level >= part.level:
                    failures.append(
                        f"{relative}:{number}: {part.folder}/ (part '{part.name}') includes "
                        f"{operand} of {used.folder}/ (part '{used.name}'), which is not below it")
                break
    return failures


def check_parts(root, parts, searches):
    """The failures of the files of the ordered folders outside src/."""
    failures = []
    for part in parts:
        for path in sorted((root / part.folder).rglob("*")):
            relative = path.relative_to(root).as_posix()
            if path.is_file() and path.suffix in PART_CODE and part_of(relative, parts) is part:
                failures += check_part_file(path, relative, part, parts, searches, root)
    return failures


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    root = pathlib.Path(os.path.realpath(sys.argv[1]))
    src = root / "src"
    layers = load_map(sys.argv[2], sys.argv[3])
    parts = load_parts(src / "layer-order.txt")
    failures = []
    for path in sorted(src.rglob("*")):
        if path.is_file():
            failures += check_file(path, path.relative_to(src).as_posix(), layers, src)
    failures += check_parts(root, parts, load_searches(sys.argv[4], root))
    for failure in failures:
        print(failure)
    if failures:
        print(f"layering check failed: {len(failures)} include(s) out of place")
        return 1
    print(f"layering check passed: {len(layers)} layers, {len(parts)} folders outside src/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
