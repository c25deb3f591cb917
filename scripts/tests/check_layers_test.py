#!/usr/bin/env python3
"""The layering check on small trees: each rule reports its line, and a tree that keeps them passes."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_layers.py")

# A tree that keeps every rule: a module over one below it, the system's layers in order, tests
# with their fixtures, a generated form, and links that follow the includes.
GOOD_TREE = {
    "platform/CMakeLists.txt": "add_library(platform SHARED)\n",
    "platform/winapi/types.h": "#include <cstdint>\n",
    "platform/core/CMakeLists.txt": "krn_platform_group(core SQLite::SQLite3)\n",
    "platform/core/prefix.h": '#include "platform/winapi/types.h"\n',
    "platform/kernel32/CMakeLists.txt": "krn_platform_group(kernel32)\n",
    "platform/kernel32/clock.h": '#include "platform/core/prefix.h"\n',
    "platform/kernel32/tests/ClockTest.cpp":
        '#include "platform/ole32/unknown.h"\n#include "testing/platform/FreshPrefix.h"\n',
    "platform/ole32/unknown.h": '#include "platform/kernel32/clock.h"\n',
    "platform/server/CMakeLists.txt":
        "add_executable(platform-server main.cpp)\ntarget_link_libraries(platform-server PRIVATE platform)\n",
    "testing/platform/FreshPrefix.h": '#include "platform/core/prefix.h"\n',
    "interfaces/Contract.h": '#include "platform/ole32/unknown.h"\n',
    "support/CMakeLists.txt": "add_library(support STATIC)\ntarget_link_libraries(support PUBLIC krn_options platform)\n",
    "support/Log.h": '#include "interfaces/Contract.h"\n',
    "lld/core/CMakeLists.txt": "add_library(lld_core STATIC)\ntarget_link_libraries(lld_core PUBLIC support)\n",
    "lld/core/Driver.cpp": '#include "Driver.h"\n#include "support/Log.h"\n',
    "lld/core/Driver.h": "// Opened by Driver.cpp through platform/core/prefix.h and core/prefix.h.\n",
    "hal/CMakeLists.txt": "add_library(hal STATIC)\ntarget_link_libraries(hal PUBLIC support Qt5::Widgets)\n",
    "hal/Service.cpp": '#include "interfaces/Contract.h"\n#include <vector>\n',
    "ui/Panel.cpp": '#include "ui_DriversConfig.h"\n#include "support/Log.h"\n',
}


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as handle:
                handle.write(text)
        result = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True,
                                timeout=60)
        return result.returncode, result.stdout


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        code, output = run(GOOD_TREE)
        self.assertEqual(0, code, output)
        self.assertEqual(["check-layers: includes and links follow the layering; comments name files of the tree"],
                         output.splitlines())

    def test_each_rule_reports_its_line_and_reason(self):
        cases = [
            ("platform/core/prefix.h", '#include "platform/kernel32/clock.h"\n',
             "platform/core/prefix.h:1:", "core stands below kernel32"),
            ("platform/winapi/types.h", "#include <map>\n", "platform/winapi/types.h:1:",
             "winapi/ includes only winapi/"),
            ("platform/dxgi/adapter.h", '#include "platform/winapi/types.h"\n', "platform/dxgi/adapter.h:1:",
             "platform/dxgi is not in the platform's module order"),
            ("hal/Service.cpp", '#include "lld/core/Driver.h"\n', "hal/Service.cpp:1:",
             "reaches the driver only through interfaces/"),
            ("ui/Panel.cpp", '#include "support/Log.h"\n#include "hal/Service.h"\n', "ui/Panel.cpp:2:",
             "names no file of the tree"),
            ("support/Log.h", '#include "lld/core/Driver.h"\n', "support/Log.h:1:", "support does not use lld/"),
            ("lld/core/Driver.cpp", '#include "testing/platform/FreshPrefix.h"\n', "lld/core/Driver.cpp:1:",
             "only tests, benchmarks and fuzz targets use testing/"),
            ("hal/CMakeLists.txt", "add_library(hal STATIC)\ntarget_link_libraries(hal PUBLIC lld_core)\n",
             "hal/CMakeLists.txt:2: hal links lld_core", "reaches the driver"),
            ("platform/core/CMakeLists.txt", "krn_platform_group(core platform_kernel32)\n",
             "platform/core/CMakeLists.txt:1:", "core stands below kernel32"),
            ("platform/kernel32/CMakeLists.txt", "krn_platform_group(kernel32)\n# a note\n"
             "target_link_libraries(platform_kernel32 PRIVATE platform)\n",
             "platform/kernel32/CMakeLists.txt:3:", "part of libplatform"),
            ("support/CMakeLists.txt", "add_library(support STATIC)\ntarget_link_libraries(support PUBLIC nosuch)\n",
             "support/CMakeLists.txt:2:", "names no target of the build"),
            # A comment that names a file which has gone, by its bare name, by a path, in a block
            # comment and in the build.
            ("lld/core/Driver.h", "// The table (usb_backend.h) holds them.\n", "lld/core/Driver.h:1:",
             "names usb_backend.h, no file"),
            ("lld/core/Driver.h", "/* Served by\n * platform/usb/remote/link.h. */\n", "lld/core/Driver.h:2:",
             "names platform/usb/remote/link.h"),
            ("hal/CMakeLists.txt", "# See hal/Gone.cmake.\nadd_library(hal STATIC)\n", "hal/CMakeLists.txt:1:",
             "names hal/Gone.cmake"),
        ]
        for path, text, where, reason in cases:
            with self.subTest(path=path, reason=reason):
                tree = dict(GOOD_TREE)
                tree[path] = text
                code, output = run(tree)
                self.assertEqual(1, code, output)
                lines = output.splitlines()
                self.assertEqual(1, len(lines), output)
                self.assertIn(where, lines[0])
                self.assertIn(reason, lines[0])


if __name__ == "__main__":
    unittest.main()
