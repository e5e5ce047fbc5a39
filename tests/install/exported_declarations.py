#!/usr/bin/env python3
"""Prints the names the installed headers declare for the library to export.

   exported_declarations.py PREPROCESSED INCLUDE_DIR

PREPROCESSED is the compiler's -E output (with its line markers) of a file
that includes every installed header; only declarations that come from a
file under INCLUDE_DIR count, and of those the ones marked for export
(MORVANE_API, which a non-Windows build expands to the default visibility).
One name a line, sorted."""
import os
import re
import sys

MARKER = re.compile(r'^# \d+ "([^"]*)"')
EXPORTED = re.compile(r'__attribute__\s*\(\(\s*visibility\s*\(\s*"default"\s*\)\s*\)\)([^;{]*)')
FUNCTION_NAME = re.compile(r'([A-Za-z_]\w*)\s*\(')
OBJECT_NAME = re.compile(r'([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*$')


def installed_text(preprocessed, include_dir):
    """The preprocessed lines that come from the installed headers."""
    include_dir = os.path.realpath(include_dir) + os.sep
    keep = False
    lines = []
    with open(preprocessed, encoding="utf-8") as source:
        for line in source:
            marker = MARKER.match(line)
            if marker:
                keep = os.path.realpath(marker.group(1)).startswith(include_dir)
            elif keep:
                lines.append(line)
    return " ".join(lines)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    names = set()
    for declaration in EXPORTED.findall(installed_text(sys.argv[1], sys.argv[2])):
        found = FUNCTION_NAME.search(declaration) or OBJECT_NAME.search(declaration)
        if found is None:
            sys.exit("cannot read the declaration: " + declaration.strip())
        names.add(found.group(1))
    for name in sorted(names):
        print(name)


if __name__ == "__main__":
    main()
