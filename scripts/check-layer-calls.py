#!/usr/bin/env python3
"""Fails when the objects of a layer call or use a symbol of a layer they may not use.

The layer objects list (written by CMake into the build tree as
layer-objects.txt) has one line per layer target:
  <target> | <targets its target_link_libraries line names> | <object files, ';' between>
For every undefined symbol of a layer's objects that another layer defines,
one of the layers defining it must be the layer itself or one it may use.
Weak symbols (inline functions, templates) count as defined nowhere.
Usage: check-layer-calls.py <nm program> <layer objects list>
"""
import pathlib
import subprocess
import sys

# nm's letters of symbols an object defines for others to link to.
STRONG = set("TDBRCGS")


def load_layers(path):
    layers = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip():
            continue
        target, used, objects = (part.strip() for part in line.split("|"))
        layers[target] = (set(used.split()), [o for o in objects.split(";") if o])
    return layers


def symbols(nm, objects):
    """(defined, undefined) symbol sets of the objects."""
    defined, undefined = set(), set()
    if not objects:
        return defined, undefined
    output = subprocess.run([nm, "--no-sort", *objects], check=True, capture_output=True,
                            text=True).stdout
    for line in output.splitlines():
        words = line.split()
        if len(words) == 2 and words[0] == "U":
            undefined.add(words[1])
        elif len(words) == 3 and words[1] in STRONG:
            defined.add(words[2])
    return defined, undefined


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    nm = sys.argv[1]
    layers = load_layers(sys.argv[2])
    defined_by = {}
    undefined_in = {}
    for target, (_, objects) in layers.items():
        defined, undefined = symbols(nm, objects)
        undefined_in[target] = undefined - defined
        for symbol in defined:
            defined_by.setdefault(symbol, set()).add(target)
    failures = []
    for target, (used, _) in sorted(layers.items()):
        allowed = used | {target}
        for symbol in sorted(undefined_in[target]):
            owners = defined_by.get(symbol)
            if owners and not owners & allowed:
                failures.append(f"layer '{target}' uses {symbol} of layer "
                                f"'{' '.join(sorted(owners))}', which it may not use "
                                f"(it may use: {' '.join(sorted(allowed))})")
    for failure in failures:
        print(failure)
    if failures:
        print(f"layer call check failed: {len(failures)} symbol(s) out of place")
        return 1
    print(f"layer call check passed: {len(layers)} layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
