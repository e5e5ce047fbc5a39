#!/usr/bin/env python3
"""The layering checks over small trees: the include check
(scripts/check-layers.py) and the layer order check (cmake/LayerOrder.cmake).

Usage: layer_checks_test.py <source dir> <cmake program>
"""
import json
import pathlib
import shlex
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else None
CMAKE = sys.argv[2] if len(sys.argv) > 2 else "cmake"

# A small library: the drivers folder makes two targets (the Linux driver,
# and the Windows and session drivers over remote), as src/drivers does.
MAP = {
    "morvane-base": ("", "base", "base base/posix"),
    "morvane-device": ("morvane-base", "device", "device"),
    "morvane-graphics": ("", "graphics", "graphics"),
    "morvane-display": ("morvane-base morvane-device morvane-graphics", "display", "display"),
    "morvane-remote": ("morvane-base morvane-device", "remote", "remote"),
    "morvane-drivers": ("morvane-base morvane-device", "drivers", "drivers drivers/linux"),
    "morvane-windows": ("morvane-base morvane-device morvane-remote", "drivers",
                        "drivers/windows drivers/session"),
    "morvane-lifecycle": ("morvane-base morvane-device morvane-drivers", "lifecycle", "lifecycle"),
}
ORDER = """# lower to higher
base       morvane-base       lists
device     morvane-device     pads
graphics   morvane-graphics   drawing
display    morvane-display    screens
remote     morvane-remote     protocol
drivers    morvane-drivers    Linux driver
drivers    morvane-windows    Windows drivers
lifecycle  morvane-lifecycle  start-up
"""
PARTS = """
tools-common  tools/common/   shared
harness       tests/harness/  rigs
programs      tools/          tools
programs      benchmarks/     benchmarks
"""
TREE = {
    "CMakeLists.txt": "add_subdirectory(base)\n",
    "layer-order.txt": "base morvane-base lists\n" + PARTS,
    "base/log.h": "",
    "device/device.h": '#include "base/log.h"\n',
    "graphics/bitmap.h": "",
    "display/presets.h": '#include "device/device.h"\n#include "graphics/bitmap.h"\n',
    "remote/wire.h": '#include "device/device.h"\n',
    "drivers/local_driver.h": '#include <cstdint>\n#include "device/device.h"\n',
    "drivers/linux/real_driver.h": '#include "drivers/local_driver.h"\n',
    "drivers/linux/real_open.cpp": '#include "real_driver.h"\n',
    "drivers/session/session_driver.h": '#include "drivers/local_driver.h"\n#include "remote/wire.h"\n',
    "lifecycle/start.cpp": '#include "drivers/local_driver.h"\n#include <morvane/morvane-device.h>\n',
}

# The folders outside src/, paths from the top: the tools' shared code, the
# harness that uses it, a tool and a benchmark that use both.
OUTER_TREE = {
    "tools/common/replaced.h": "#include <cstdio>\n",
    "tools/common/replaced.cpp": '#include "replaced.h"\n#include "common/replaced.h"\n',
    "tests/harness/support/png.h": "",
    "tests/harness/support/png.cpp": '#include "support/png.h"\n#include "common/replaced.h"\n'
                                     '#include "device/device.h"\n#include <morvane/morvane-device.h>\n',
    "tools/simpad/picture.h": '#include "support/png.h"\n',
    "tools/simpad/picture.cpp": '#include "picture.h"\n#include "common/replaced.h"\n',
    "tools/simpad/cli_test.sh": "# include the picture\n#import it all\n",
    "benchmarks/common/count.h": "",
    "benchmarks/hidapi/save.cpp": '#include "common/replaced.h"\n#include "count.h"\n'
                                  '#include "support/png.h"\n',
}
# The include folders of the compiles of each folder's .cpp files.
OUTER_SEARCH = {
    "tools/common": ["tools"],
    "tests/harness/support": ["tests/harness", "tools", "src", "include"],
    "tools/simpad": ["tests/harness", "tools", "src", "include"],
    "benchmarks/hidapi": ["tools", "tests/harness", "src", "include", "benchmarks/common"],
}
NOT_BELOW = "which is not below it"

DEVICE_MAY_USE = "(it may use: morvane-base morvane-device)"
DEVICE_INCLUDES_PRESETS = ("layer 'morvane-device' includes {} of layer 'morvane-display', which it "
                           f"may not use {DEVICE_MAY_USE}")
CLIMBS = "climbs with '..' (name the header from src/, include/ or the file's own folder)"
LINUX_DRIVER_MAY_USE = "(it may use: morvane-base morvane-device morvane-drivers)"

# (what the case shows, file under src/, its text, the failure line or None[, {target: more
# include folders, relative to the tree, after its include/ and src/}])
INCLUDE_CASES = [
    ("the tree as it is", None, None, None),
    ("a device file including <display/presets.h>", "device/close.cpp",
     "#include <vector>\n#include <display/presets.h>\n",
     "src/device/close.cpp:2: layer 'morvane-device' includes <display/presets.h> of layer "
     f"'morvane-display', which it may not use {DEVICE_MAY_USE}"),
    ("system and public headers in <...>", "device/open.cpp",
     "#include <vector>\n#include <morvane/morvane-device.h>\n#include <base/log.h>\n", None),
    ("the Linux driver including remote/wire.h", "drivers/linux/real_feature.cpp",
     '#include "remote/wire.h"\n',
     "src/drivers/linux/real_feature.cpp:1: layer 'morvane-drivers' includes \"remote/wire.h\" of "
     f"layer 'morvane-remote', which it may not use {LINUX_DRIVER_MAY_USE}"),
    ("the Windows drivers including remote/wire.h", "drivers/windows/real_io.cpp",
     '#include "remote/wire.h"\n#include "drivers/local_driver.h"\n', None),
    ("the Windows drivers including the Linux driver", "drivers/session/session.cpp",
     '#include "drivers/linux/real_driver.h"\n',
     "src/drivers/session/session.cpp:1: layer 'morvane-windows' includes "
     "\"drivers/linux/real_driver.h\" of layer 'morvane-drivers', which it may not use"),
    ("the shared root header including remote/wire.h", "drivers/local_driver.h",
     '#include "remote/wire.h"\n',
     "src/drivers/local_driver.h:1: layer 'morvane-drivers' includes \"remote/wire.h\" of layer "
     f"'morvane-remote', which it may not use {LINUX_DRIVER_MAY_USE}"),
    ("a folder this build does not compile", "base/windows/ticks.cpp", '#include "device/device.h"\n',
     "src/base/windows/ticks.cpp:1: layer 'morvane-base' includes \"device/device.h\" of layer "
     "'morvane-device', which it may not use"),
    ("no transitive use", "lifecycle/open.cpp", '#include "remote/wire.h"\n',
     "src/lifecycle/open.cpp:1: layer 'morvane-lifecycle' includes \"remote/wire.h\" of layer "
     "'morvane-remote', which it may not use"),
    ("a relative include", "display/text.cpp", '#include "../device/device.h"\n',
     f'src/display/text.cpp:1: "../device/device.h" {CLIMBS}'),
    ("climbing with .. through include/", "device/close.cpp",
     '#include "morvane/../../src/display/presets.h"\n',
     f'src/device/close.cpp:1: "morvane/../../src/display/presets.h" {CLIMBS}'),
    ("climbing with .. to a layer it may use", "display/text.cpp", "#include <device/../base/log.h>\n",
     f"src/display/text.cpp:1: <device/../base/log.h> {CLIMBS}"),
    ("an include in a .def table", "device/table.def", '#include "display/presets.h"\n',
     "src/device/table.def:1: " + DEVICE_INCLUDES_PRESETS.format('"display/presets.h"')),
    ("an include in a .inc part", "device/part.inc", "#include <display/presets.h>\n",
     "src/device/part.inc:1: " + DEVICE_INCLUDES_PRESETS.format("<display/presets.h>")),
    ("an include in a file without a suffix", "device/TABLE", '#include "display/presets.h"\n',
     "src/device/TABLE:1: " + DEVICE_INCLUDES_PRESETS.format('"display/presets.h"')),
    ("an include behind a comment and a line continuation", "device/close.cpp",
     '/* one\n   two */ #include \\\n  "display/presets.h" // three\n',
     "src/device/close.cpp:2: " + DEVICE_INCLUDES_PRESETS.format('"display/presets.h"')),
    ("an #include_next", "device/close.cpp", "#include_next <display/presets.h>\n",
     "src/device/close.cpp:1: " + DEVICE_INCLUDES_PRESETS.format("<display/presets.h>")),
    ("an #import", "device/close.cpp", '#import "display/presets.h"\n',
     "src/device/close.cpp:1: " + DEVICE_INCLUDES_PRESETS.format('"display/presets.h"')),
    ("an include with blanks after the #", "device/close.cpp", '#  include "display/presets.h"\n',
     "src/device/close.cpp:1: " + DEVICE_INCLUDES_PRESETS.format('"display/presets.h"')),
    ("an include behind a byte-order mark", "device/close.cpp", '\ufeff#include "display/presets.h"\n',
     "src/device/close.cpp:1: " + DEVICE_INCLUDES_PRESETS.format('"display/presets.h"')),
    ("an include in a comment after a digit separator", "device/close.cpp",
     "constexpr int kThousand = 1'000; /* it's a thousand:\n#include \"display/presets.h\"\n*/\n", None),
    ("an include after a hex digit separator and a string holding /*", "device/close.cpp",
     "constexpr unsigned kMask = 0xFF'FF; constexpr char kAll[] = \"it's /dev/*\";\n"
     "#include \"display/presets.h\"\n/* the tables */\n",
     "src/device/close.cpp:2: " + DEVICE_INCLUDES_PRESETS.format('"display/presets.h"')),
    ("an include in a comment after a prefixed character literal", "device/close.cpp",
     "constexpr char kA = u8'a'; /* it's the first:\n#include \"display/presets.h\"\n*/\n", None),
    ("a comment of a CMakeLists.txt", "device/CMakeLists.txt", "# include the tables\nadd_library(x)\n", None),
    ("a comment of a .cmake file", "device/tables.cmake", "# include the tables in order\n", None),
    ("a comment of the layer order", "layer-order.txt", "# import order: lower to higher\nbase morvane-base lists\n",
     None),
    ("an include of a macro", "device/close.cpp", '#define PRESETS "display/presets.h"\n#include PRESETS\n',
     "src/device/close.cpp:2: the check cannot tell which header 'PRESETS' names (write it as "
     '"..." or <...>)'),
    ("an include folder inside src/", "device/close.cpp", '#include "presets.h"\n',
     "src/device/close.cpp:1: " + DEVICE_INCLUDES_PRESETS.format('"presets.h"'),
     {"morvane-device": ["src/display"]}),
    ("a file in no layer", "newlayer/thing.cpp", "",
     "src/newlayer/thing.cpp: the file is in no layer (add its folder with morvane_add_layer)"),
    ("a folder named like a layer's", "device2/extra.h", "",
     "src/device2/extra.h: the file is in no layer (add its folder with morvane_add_layer)"),
    ("an including .inc part in no layer", "stash/table.inc", '#include "display/presets.h"\n',
     "src/stash/table.inc: the file is in no layer (add its folder with morvane_add_layer)"),
]

# (what the case shows, file from the top, its text, the failure line or None)
OUTER_CASES = [
    ("the harness including the tools' shared code", "tests/harness/support/more.cpp",
     '#include "common/replaced.h"\n', None),
    ("a tool's header found as its folder's compiles find it", "tools/simpad/draw.h",
     '#include "support/png.h"\n#include "common/replaced.h"\n', None),
    ("the tools' shared code including a tool", "tools/common/picture.cpp",
     '#include "simpad/picture.h"\n',
     "tools/common/picture.cpp:1: tools/common/ (part 'tools-common') includes \"simpad/picture.h\" of "
     f"tools/ (part 'programs'), {NOT_BELOW}"),
    ("the harness including a tool", "tests/harness/support/shot.cpp",
     '#include <vector>\n#include "simpad/picture.h"\n',
     "tests/harness/support/shot.cpp:2: tests/harness/ (part 'harness') includes \"simpad/picture.h\" "
     f"of tools/ (part 'programs'), {NOT_BELOW}"),
    ("a header of the harness including a tool, found by its folder's compiles",
     "tests/harness/support/shot.h", '#include "simpad/picture.h"\n',
     "tests/harness/support/shot.h:1: tests/harness/ (part 'harness') includes \"simpad/picture.h\" "
     f"of tools/ (part 'programs'), {NOT_BELOW}"),
    ("a benchmark including a tool of its own level", "benchmarks/hidapi/shot.cpp",
     "#include <simpad/picture.h>\n",
     "benchmarks/hidapi/shot.cpp:1: benchmarks/ (part 'programs') includes <simpad/picture.h> of "
     f"tools/ (part 'programs'), {NOT_BELOW}"),
    ("a relative include into the tools' shared code", "tests/harness/support/old.cpp",
     '#include "../../../tools/common/replaced.h"\n',
     "tests/harness/support/old.cpp:1: \"../../../tools/common/replaced.h\" climbs with '..'"),
    ("a relative include within the benchmarks", "benchmarks/hidapi/old.cpp", '#include "../common/count.h"\n',
     "benchmarks/hidapi/old.cpp:1: \"../common/count.h\" climbs with '..'"),
]

# (what the case shows, {target: links} replacing the map's, order text, the failure line or None)
ORDER_CASES = [
    ("the links as they are", {}, ORDER, None),
    ("a link to a higher layer", {"morvane-device": "morvane-base morvane-graphics"}, ORDER,
     "morvane-device (layer device) links morvane-graphics (layer graphics), which is not below it"),
    ("a link within one layer", {"morvane-windows": "morvane-base morvane-drivers"}, ORDER,
     "morvane-windows (layer drivers) links morvane-drivers (layer drivers), which is not below it"),
    ("a layer target missing from the order", {}, ORDER.replace("remote     morvane-remote     protocol\n", ""),
     "layer target morvane-remote is not in the order: add its line"),
    ("folders outside src/ in the order", {}, ORDER + PARTS, None),
]


def write_include_map(path, tree, extra):
    lines = [f"{target} | " + ";".join(str(tree / f) for f in ["include", "src"] + extra.get(target, []))
             for target in MAP]
    path.write_text("\n".join(lines) + "\n")


def write_outer(tree, files):
    """The folders outside src/ and the compile commands of their .cpp files."""
    commands = []
    for relative, content in files.items():
        (tree / relative).parent.mkdir(parents=True, exist_ok=True)
        (tree / relative).write_text(content, encoding="utf-8")
        folder = str(pathlib.PurePosixPath(relative).parent)
        if relative.endswith(".cpp"):
            flags = " ".join(shlex.quote(f"-I{tree / f}") for f in OUTER_SEARCH[folder])
            commands.append({"directory": str(tree), "file": relative,
                             "command": f"c++ {flags} -isystem /usr/include -c {relative}"})
    (tree / "compile_commands.json").write_text(json.dumps(commands))


def write_map(path, links):
    lines = [f"{target} | {links.get(target, uses)} | {folder} | {folders}"
             for target, (uses, folder, folders) in MAP.items()]
    path.write_text("\n".join(lines) + "\n")


class LayerChecks(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.work.name)

    def tearDown(self):
        self.work.cleanup()

    def run_check(self, command):
        done = subprocess.run(command, capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def check_tree(self, tree, files, outer, extra):
        """Writes a tree and runs the include check over it."""
        for relative, content in files.items():
            (tree / "src" / relative).parent.mkdir(parents=True, exist_ok=True)
            (tree / "src" / relative).write_text(content, encoding="utf-8")
        (tree / "include/morvane").mkdir(parents=True)
        (tree / "include/morvane/morvane-device.h").write_text("")
        write_outer(tree, outer)
        write_map(tree / "layers.txt", {})
        write_include_map(tree / "layer-includes.txt", tree, extra)
        return self.run_check([sys.executable, SOURCE_DIR / "scripts/check-layers.py", tree, tree / "layers.txt",
                               tree / "layer-includes.txt", tree / "compile_commands.json"])

    def assert_outcome(self, status, output, failure):
        if failure is None:
            self.assertEqual(status, 0, output)
            self.assertIn("layering check passed: 8 layers", output)
        else:
            self.assertEqual(status, 1, output)
            self.assertIn(failure, output)
            self.assertIn("layering check failed: 1 include(s) out of place", output)

    def test_includes(self):
        for name, added, text, failure, *extra in INCLUDE_CASES:
            with self.subTest(name):
                files = dict(TREE)
                if added:
                    files[added] = text
                status, output = self.check_tree(self.root / name.replace(" ", "_"), files, OUTER_TREE,
                                                 extra[0] if extra else {})
                self.assert_outcome(status, output, failure)

    def test_folders_outside_src(self):
        for name, added, text, failure in OUTER_CASES:
            with self.subTest(name):
                outer = dict(OUTER_TREE)
                outer[added] = text
                status, output = self.check_tree(self.root / name.replace(" ", "_"), TREE, outer, {})
                self.assert_outcome(status, output, failure)
                if failure is None:
                    self.assertIn("4 folders outside src/", output)

    def test_order(self):
        for name, links, order, failure in ORDER_CASES:
            with self.subTest(name):
                write_map(self.root / "layers.txt", links)
                (self.root / "order.txt").write_text(order)
                status, output = self.run_check([CMAKE, f"-DORDER={self.root / 'order.txt'}",
                                                 f"-DMAP={self.root / 'layers.txt'}", "-P",
                                                 SOURCE_DIR / "cmake/LayerOrder.cmake"])
                if failure is None:
                    self.assertEqual(status, 0, output)
                    self.assertEqual(output, "")
                else:
                    self.assertNotEqual(status, 0, output)
                    self.assertIn(failure, " ".join(output.split()))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
