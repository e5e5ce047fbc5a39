#!/usr/bin/env python3
"""Builds the API reference and fails on anything of the public headers that
carries no comment.

Doxygen itself fails on an undocumented function, parameter, type name,
macro, record or member (WARN_IF_UNDOCUMENTED with WARN_AS_ERROR). Two
kinds of member escape its warnings, so they are checked here in its XML
output: the members of a nameless struct or union nested in a record
(Doxygen folds them into the record and never warns about them), and the
records and members a header declares only for Windows (a second run of
Doxygen with _WIN32 defined). Each header and record must also have a brief
description (the first sentence of its comment) for the lists of files and
records.

Usage: check-api-reference.py DOXYGEN DOXYFILE [DOXYFILE...]
Each Doxyfile must write XML (GENERATE_XML) into OUTPUT_DIRECTORY/xml.
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET


def setting(doxyfile, name):
    """The value of `name` in a Doxyfile, following @INCLUDE lines."""
    value = None
    for line in open(doxyfile):
        match = re.match(r"\s*@INCLUDE\s*=\s*(.+?)\s*$", line)
        if match:
            value = setting(match.group(1), name) or value
            continue
        match = re.match(r"\s*%s\s*=\s*(.*?)\s*$" % re.escape(name), line)
        if match:
            value = match.group(1)
    return value


def has_text(element):
    return element is not None and "".join(element.itertext()).strip() != ""


def documented(element):
    return has_text(element.find("briefdescription")) or has_text(
        element.find("detaileddescription"))


def described(element):
    """A record or header needs a brief description: the lists of files and
    records show it."""
    return has_text(element.find("briefdescription"))


def place(element):
    location = element.find("location")
    if location is None:
        return "?"
    return "%s:%s" % (location.get("file"), location.get("line", "?"))


def missing_comments(xml_dir):
    """Yields one line per record, member or header without a comment."""
    index = ET.parse(os.path.join(xml_dir, "index.xml")).getroot()
    for compound in index.findall("compound"):
        kind = compound.get("kind")
        if kind not in ("struct", "union", "file"):
            continue
        tree = ET.parse(os.path.join(xml_dir, compound.get("refid") + ".xml"))
        for definition in tree.getroot().findall("compounddef"):
            name = definition.findtext("compoundname")
            if kind == "file":
                if name.endswith(".h") and not described(definition):
                    yield "%s: header %s has no file description" % (place(definition), name)
                continue
            if not described(definition):
                yield "%s: %s %s has no comment" % (place(definition), kind, name)
            for member in definition.iter("memberdef"):
                if member.get("kind") == "variable" and not documented(member):
                    yield "%s: member %s of %s %s has no comment" % (
                        place(member), member.findtext("name"), kind, name)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    doxygen, doxyfiles = sys.argv[1], sys.argv[2:]
    failures = []
    for doxyfile in map(os.path.abspath, doxyfiles):
        # Relative paths of a Doxyfile are taken from the working folder, so
        # Doxygen runs where the Doxyfile lies.
        result = subprocess.run([doxygen, doxyfile], cwd=os.path.dirname(doxyfile))
        if result.returncode != 0:
            print("%s: doxygen failed (status %d)" % (doxyfile, result.returncode))
            return 1
        xml_dir = os.path.join(setting(doxyfile, "OUTPUT_DIRECTORY"), "xml")
        failures += ["%s (%s)" % (line, os.path.basename(doxyfile))
                     for line in missing_comments(xml_dir)]
    for line in failures:
        print(line)
    if failures:
        print("api reference: %d records, members or headers without a comment" % len(failures))
        return 1
    print("api reference: every record, member and header of the public headers is documented")
    return 0


if __name__ == "__main__":
    sys.exit(main())
