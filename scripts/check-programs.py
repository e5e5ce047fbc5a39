#!/usr/bin/env python3
"""Checks that every program the project's scripts and build run comes from
a Debian package that scripts/install-deps.sh installs, or from one that
such a package pulls in (Depends and Pre-Depends, as installed here), or
from the base system (Essential or Priority required packages).

A program found on this machine only because a package was installed by
hand (for example `wineserver`, which only the `wine` package puts on the
PATH) fails the check, with the package it came from.

Programs looked at:
  - the command words of the shell scripts (scripts/*.sh, .ci/run and every
    *.sh of the tree), with variables resolved from their plain
    assignments in the same script;
  - the programs named by the CMake files: COMMAND words of add_test,
    add_custom_command, add_custom_target and execute_process that are not
    targets of the build, find_program names, the toolchain files'
    compilers and tools, and the presets' emulators;
  - the programs the C++ test helpers start by name (run_program({"..."}));
  - every executable a CMake cache given with --cache points to.

Usage: check-programs.py SOURCE_DIR [--cache CMakeCache.txt]...
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

# Where Debian's packages put programs: a program found only in /usr/local
# or a home folder is not there on a fresh machine.
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"

# Shell words that are no programs.
SHELL_BUILTINS = {
    ".", ":", "[", "alias", "break", "builtin", "cd", "compgen", "continue", "declare", "echo",
    "eval",
    "exit", "export", "false", "getopts", "hash", "kill", "let", "local", "mapfile", "printf",
    "pwd", "read", "readarray", "readonly", "return", "set", "shift", "source", "test", "trap",
    "true", "type", "ulimit", "umask", "unset", "wait",
}
SHELL_KEYWORDS = {"if", "then", "else", "elif", "fi", "do", "done", "while", "until", "!", "{", "}",
                  "time"}
# Words that run the words after them as a command.
WRAPPERS = {"exec", "command", "env", "xargs", "nice", "sudo", "$sudo", "$SUDO"}
# Wrappers that are the shell's own: only the command they run is a program.
SHELL_BUILTINS_WRAPPING = {"exec", "command"}
SEPARATORS = {";", "|", "||", "&&", "&", "(", ")", "\n", ";;", "|&", "()", ")|", ");", ")&&", ")||"}
REDIRECTIONS = {">", ">>", "<", "<<<", ">&", "<&", "&>", "&>>", ">|", "<>"}

# Command words that are values handed in from outside the script; the
# programs behind them are checked where they are chosen (the CMake cache,
# the build's own targets). Keyed by script, then by the word.
PASSED_IN = {
    "tests/install/install_test.sh": {
        "$@": "the command shown_on_failure is given",
        "$cc": "the build's C compiler (CMAKE_C_COMPILER, checked in the cache)",
        "${runner[@]}": "the build's emulator words (checked in the presets and the cache)",
        "${simpad_run[@]}": "simpad-run of the build",
        "$loader": "the program's own ELF interpreter (libc6)",
        "$program": "a program built by the test",
    },
    "tests/harness/support/cli_expect.sh": {"$@": "the command its caller passes"},
    "scripts/install-deps.sh": {
        "$sudo": "sudo, only when not root: what lets a user install at all",
        "$SUDO": "sudo, only when not root: what lets a user install at all",
    },
    "tools/fontgen/regenerate.sh": {
        "$work/render_mono": "the renderer the script compiles",
    },
    ".ci/run": {"$@": "the phase's command, checked where it is written"},
    "benchmarks/hidapi/cli_test.sh": {
        "${rig[@]}": "simpad-run of the build, after the preload runner of a cross build",
    },
    "benchmarks/remote_session/cli_test.sh": {
        "$@": "the test's own condition that within() tries, checked where it is written",
    },
    "tools/simpad-run/cli_test.sh": {
        "${user[@]}": "nothing, or setpriv (util-linux, part of every Debian system) where the "
                      "test runs as root and must run a case as an unprivileged user",
    },
    "tools/standin-sign/cli_test.sh": {
        "${standin_sign[@]}": "standin-sign of the build (run natively where it is started so)",
        "${with_interrupts[@]}": "python3, setting SIGINT and SIGQUIT back to their defaults",
        "${at_terminal[@]}": "python3 with simpad-run's terminal driver (tools/simpad-run/at_terminal.py)",
        "${stop_at_new_file[@]}": "python3 with the harness's write holder "
                                  "(tests/harness/support/stop_at_new_file.py)",
    },
    "tests/readme/readme_test.sh": {"$@": "the command its caller passes"},
    "scripts/run-windows-tests.sh": {
        "$probe": "the small 32-bit program the script compiles to see whether i386 code runs",
        "${runner[@]}": "the preset's wine runner, read from its cache (checked in the presets "
                        "and the cache)",
    },
}


def fail(message):
    print(message, file=sys.stderr)


# --- packages ---------------------------------------------------------------

def install_list(source):
    """The package names of install-deps.sh's `packages` arrays."""
    text = open(os.path.join(source, "scripts/install-deps.sh")).read()
    names = []
    for body in re.findall(r"packages\+?=\(([^)]*)\)", text):
        for line in body.splitlines():
            names += line.split("#", 1)[0].split()
    return [n.split(":", 1)[0] for n in names]


def installed_packages():
    """Installed packages: name -> (depends, essential or required)."""
    out = subprocess.run(
        ["dpkg-query", "-W", "-f",
         "${Package}\t${db:Status-Abbrev}\t${Essential}\t${Priority}\t${Depends}, ${Pre-Depends}"
         "\t${Provides}\n"],
        capture_output=True, text=True, check=True).stdout
    packages, providers = {}, {}
    for line in out.splitlines():
        name, status, essential, priority, depends, provides = line.split("\t")
        if not status.startswith("ii"):
            continue
        alternatives = []
        for clause in depends.split(","):
            choice = [re.split(r"[\s:(]", a.strip(), 1)[0] for a in clause.split("|") if a.strip()]
            if choice:
                alternatives.append(choice)
        base = essential == "yes" or priority == "required"
        old = packages.get(name)
        packages[name] = (alternatives + (old[0] if old else []), base or (old[1] if old else False))
        for p in provides.split(","):
            p = re.split(r"[\s(]", p.strip(), 1)[0]
            if p:
                providers.setdefault(p, set()).add(name)
    return packages, providers


def closure(roots, packages, providers):
    """The installed packages the roots pull in, with the base system."""
    seen = set()
    todo = list(roots) + [n for n, (_, base) in packages.items() if base]
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        for choice in packages.get(name, ([], False))[0]:
            for alternative in choice:
                for real in ({alternative} & packages.keys()) | providers.get(alternative, set()):
                    todo.append(real)
    return seen


def file_owners():
    """path -> package, from dpkg's file lists (what `dpkg -S` reads)."""
    owners = {}
    info = "/var/lib/dpkg/info"
    for entry in os.listdir(info):
        if entry.endswith(".list"):
            package = entry[: -len(".list")].split(":")[0]
            for line in open(os.path.join(info, entry), errors="replace"):
                owners.setdefault(line.rstrip("\n"), package)
    return owners


OWNERS = {}


def owner(path):
    """The package that installed the file, or None (with the /usr-merge aliases)."""
    if not OWNERS:
        OWNERS.update(file_owners())
    candidates = [path]
    for short, merged in (("/bin/", "/usr/bin/"), ("/sbin/", "/usr/sbin/"), ("/lib/", "/usr/lib/"),
                          ("/lib64/", "/usr/lib64/")):
        if path.startswith(merged):
            candidates.append(short + path[len(merged):])
        elif path.startswith(short):
            candidates.append(merged + path[len(short):])
    for candidate in candidates:
        if candidate in OWNERS:
            return OWNERS[candidate]
    return None


def alternative_registrants(name, allowed):
    """Packages among `allowed` whose postinst registers an alternative `name`."""
    found = set()
    info = "/var/lib/dpkg/info"
    for entry in os.listdir(info):
        if not entry.endswith(".postinst"):
            continue
        package = entry[: -len(".postinst")].split(":")[0]
        if package not in allowed:
            continue
        text = open(os.path.join(info, entry), errors="replace").read()
        if "update-alternatives" in text and re.search(r"(?<![\w.-])" + re.escape(name) + r"(?![\w.-])",
                                                        text):
            found.add(package)
    return found


def where_from(program, allowed):
    """(None, path) when the program comes from an allowed package, else (why, path)."""
    path = program if os.path.isabs(program) else shutil.which(program, path=SYSTEM_PATH)
    if path is None:
        return f"not found on the PATH", None
    if not os.path.exists(path):
        return f"{path} does not exist", path
    package = owner(path)
    if package is not None:
        if package in allowed:
            return None, path
        return f"{path} comes from the package {package}, which install-deps.sh does not install", path
    # A link no package shipped is an alternative, registered by the
    # maintainer script of the package that provides the name.
    link = os.readlink(path) if os.path.islink(path) else ""
    if os.path.dirname(link) == "/etc/alternatives":
        name = os.path.basename(link)
        if alternative_registrants(name, allowed):
            return None, path
        return (f"{path} is the alternative \"{name}\", which no package that install-deps.sh "
                f"installs registers"), path
    return f"{path} belongs to no package (made by hand?)", path


# --- shell scripts ----------------------------------------------------------

def strip_heredocs(text):
    lines, out, end = text.splitlines(), [], None
    for line in lines:
        if end is not None:
            if line.strip() == end:
                end = None
            out.append("")
            continue
        match = re.search(r"<<-?\s*['\"]?(\w+)['\"]?", line)
        if match:
            end = match.group(1)
        out.append(line)
    return "\n".join(out)


def split_substitutions(text):
    """The text without comments, with every $(...) and `...` replaced by a
    plain word, and the texts inside them (each scanned as a script of its
    own)."""
    out, inner, i, quote = [], [], 0, None
    while i < len(text):
        c = text[i]
        if quote == "'":
            out.append(c)
            if c == "'":
                quote = None
            i += 1
            continue
        if c == "\\" and i + 1 < len(text):
            out.append(text[i:i + 2])
            i += 2
            continue
        if c == "#" and quote is None and (i == 0 or text[i - 1] in " \t\n;"):
            i = text.find("\n", i)  # a comment, to the end of its line
            if i < 0:
                break
            continue
        if c == "'" and quote is None:
            quote = "'"
        elif c == '"':
            quote = None if quote == '"' else '"'
        if text.startswith("$((", i):
            out.append("0")
            depth, i = 2, i + 3
            while i < len(text) and depth:
                depth += {"(": 1, ")": -1}.get(text[i], 0)
                i += 1
            continue
        if text.startswith("$(", i) or (c == "<" and text.startswith("<(", i) and quote is None):
            depth, j = 1, i + 2
            while j < len(text) and depth:
                depth += {"(": 1, ")": -1}.get(text[j], 0)
                j += 1
            inner.append((text[:i].count("\n"), text[i + 2:j - 1]))
            out.append("SUBSTITUTION")
            i = j
            continue
        if c == "`":
            j = text.index("`", i + 1)
            inner.append((text[:i].count("\n"), text[i + 1:j]))
            out.append("SUBSTITUTION")
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out), inner


def tokens(text):
    lexer = shlex.shlex(text, posix=True, punctuation_chars="();<>|&\n")
    lexer.whitespace = " \t\r"
    lexer.commenters = ""  # removed before
    lexer.wordchars += "$@{}[]*?:=%+-./,!~^"
    lexer.escapedquotes = '"'
    result = []
    for token in lexer:
        if token and all(c in "();<>|&\n" for c in token) and lexer.token == "":
            # A run of operators: the lexer joins them, newlines included.
            for piece in re.split(r"(\n)", token):
                if piece:
                    result.append((lexer.lineno, piece))
        else:
            result.append((lexer.lineno, token))
    return result


def raw_words(text, functions):
    """Each command-position word as written (quotes removed, $ kept)."""
    words = []
    toks = tokens(text)
    position, skip_until = True, None
    i = 0
    while i < len(toks):
        line, tok = toks[i]
        i += 1
        if skip_until is not None:
            if tok in skip_until:
                skip_until = None
                position = True
            continue
        if tok in SEPARATORS:
            position = True
            continue
        if tok in REDIRECTIONS or re.fullmatch(r"[<>&|]+", tok):
            i += 1  # the file name
            continue
        if not position:
            continue
        if tok in SHELL_KEYWORDS:
            continue
        if tok == "for" or tok == "case":
            skip_until = {"do", "esac", "\n", ";"} if tok == "for" else {"esac"}
            continue
        if tok == "[[":
            skip_until = {"]]"}
            continue
        if tok == "(" or tok == "((":
            skip_until = {")", "))"}  # arithmetic
            continue
        compiler = re.fullmatch(r"(?:CC|CXX)=([\w.+-]+)", tok)
        if compiler:  # the compiler a build is configured with
            words.append((line, compiler.group(1)))
            continue
        if re.match(r"^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=", tok):
            if tok.endswith("=") and i < len(toks) and toks[i][1] == "(":
                skip_until = {")"}  # an array's words
                i += 1
            continue  # an assignment before the command
        if tok.isdigit() and i < len(toks) and re.match(r"[<>]", toks[i][1]):
            continue  # a descriptor number before its redirection
        position = False
        if tok in SHELL_BUILTINS or tok in functions or tok == "SUBSTITUTION":
            continue
        if tok in WRAPPERS:
            if tok not in SHELL_BUILTINS_WRAPPING:
                words.append((line, tok))
            position = True
            continue
        words.append((line, tok))
    return words


def assignments(text):
    """name -> list of literal values assigned to it (None for a computed one)."""
    found = {}
    for name, value in re.findall(r"(?:^|[\s;])([A-Za-z_]\w*)=(\"[^\"]*\"|'[^']*'|[^\s;]*)", text):
        value = value.strip("\"'")
        found.setdefault(name, []).append(None if ("$" in value or "`" in value) else value)
    return found


def script_programs(path, relative, functions):
    text = strip_heredocs(open(path).read()).replace("\\\n", " ")
    values = assignments(text)
    passed_in = PASSED_IN.get(relative, {})
    programs, problems = [], []
    pending = [text]
    while pending:
        body, inner = split_substitutions(pending.pop())
        pending += [t for _, t in inner]
        for line, word in raw_words(body, functions):
            if word in passed_in:
                continue
            variable = re.fullmatch(r"\$\{?([A-Za-z_]\w*)\}?", word)
            if variable:
                choices = values.get(variable.group(1))
                if not choices or None in choices:
                    problems.append(f"{relative}: cannot tell which program \"{word}\" runs "
                                    f"(no plain assignment; list it in PASSED_IN with why)")
                    continue
                for value in choices:
                    if value:
                        programs.append((relative, value.split()[0]))
                continue
            if "$" in word:
                problems.append(f"{relative}: cannot tell which program \"{word}\" runs "
                                f"(list it in PASSED_IN with why)")
                continue
            if "/" in word and not word.startswith("/"):
                continue  # a program of the project's own tree or build
            programs.append((relative, word))
    return programs, problems


# --- CMake files, C++ helpers, caches ----------------------------------------

def cmake_programs(source, files):
    targets = set()
    texts = {}
    for path in files:
        texts[path] = open(path).read()
        targets |= set(re.findall(r"add_(?:executable|library|custom_target)\(\s*([\w.-]+)", texts[path]))
    programs = []
    for path, text in texts.items():
        relative = os.path.relpath(path, source)
        for word in re.findall(r"\bCOMMAND\s+([^\s)]+)", text):
            if word.startswith(("$", '"$')) or "/" in word or word in targets:
                continue
            programs.append((relative, word))
        for args in re.findall(r"find_program\(\s*\w+\s+(?:NAMES\s+)?([\w.+-]+)", text):
            programs.append((relative, args))
        for tool in re.findall(r"set\(CMAKE_(?:C|CXX|RC)_COMPILER\s+([\w.+-]+)\)", text):
            programs.append((relative, tool))
        for tool in re.findall(r"set\(CMAKE_OBJDUMP\s+([\w.+-]+)\)", text):
            programs.append((relative, tool))
    presets = json.load(open(os.path.join(source, "CMakePresets.json")))
    for preset in presets.get("configurePresets", []):
        emulator = preset.get("cacheVariables", {}).get("CMAKE_CROSSCOMPILING_EMULATOR")
        for program in emulator_programs(emulator or ""):
            programs.append(("CMakePresets.json", program))
    return programs


def emulator_programs(emulator):
    """The programs of an emulator's words (a CMake list, or words): the first
    word and every other absolute path, such as the program a wrapper starts."""
    words = [w for w in re.split(r"[;\s]+", emulator) if w]
    return words[:1] + [w for w in words[1:] if w.startswith("/")]


def cxx_programs(source, files):
    programs = []
    for path in files:
        for name in re.findall(r"run_program\(\{\s*\"([^\"]+)\"", open(path, errors="replace").read()):
            programs.append((os.path.relpath(path, source), name))
    return programs


def cache_programs(cache):
    programs = []
    for line in open(cache):
        match = re.match(r"([\w-]+):(FILEPATH|STRING)=(.*)$", line.rstrip("\n"))
        if not match:
            continue
        name, kind, value = match.groups()
        if kind == "STRING" and name != "CMAKE_CROSSCOMPILING_EMULATOR":
            continue
        values = emulator_programs(value) if name == "CMAKE_CROSSCOMPILING_EMULATOR" else [
            value.split(";")[0].split(" ")[0]]
        for value in values:
            if (value.startswith("/") and os.path.isfile(value) and os.access(value, os.X_OK)
                    and not re.search(r"\.(so(\.[\d.]+)?|a|jar)$", value)):
                programs.append((f"{cache} ({name})", value))
    return programs


def tree_files(source, predicate):
    for root, dirs, files in os.walk(source):
        dirs[:] = [d for d in dirs if d not in ("build", ".git")]
        for name in files:
            path = os.path.join(root, name)
            if predicate(os.path.relpath(path, source)):
                yield path


def main():
    args = sys.argv[1:]
    if not args:
        fail(__doc__)
        return 2
    source, caches = os.path.abspath(args[0]), []
    rest = args[1:]
    while rest:
        if rest[0] != "--cache" or len(rest) < 2:
            fail(__doc__)
            return 2
        caches.append(rest[1])
        rest = rest[2:]

    packages, providers = installed_packages()
    wanted = install_list(source)
    allowed = closure(wanted, packages, providers)

    uses, problems = [], []
    scripts = list(tree_files(source, lambda r: r.endswith(".sh") or r == ".ci/run"))
    functions = set()
    for path in scripts:  # functions of the scripts and of those they source
        functions |= set(re.findall(r"^\s*([\w-]+)\s*\(\)", open(path).read(), re.M))
    for path in scripts:
        relative = os.path.relpath(path, source)
        found, trouble = script_programs(path, relative, functions)
        uses += found
        problems += trouble
    uses += cmake_programs(source, tree_files(
        source, lambda r: os.path.basename(r) == "CMakeLists.txt" or r.endswith(".cmake")))
    uses += cxx_programs(source, tree_files(source, lambda r: r.endswith((".cpp", ".h", ".c"))))
    for cache in caches:
        uses += cache_programs(cache)

    verdicts = {}
    for where, program in uses:
        if program not in verdicts:
            verdicts[program] = where_from(program, allowed)
        why, path = verdicts[program]
        if why is not None:
            problems.append(f"{where}: {program}: {why}")
    for problem in sorted(set(problems)):
        fail(problem)
    checked = sorted(verdicts)
    print(f"{len(checked)} programs checked against the packages of install-deps.sh "
          f"({len(allowed)} with what they pull in): {' '.join(checked)}")
    if problems:
        fail(f"{len(set(problems))} problems")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
