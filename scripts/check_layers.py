#!/usr/bin/env python3
"""Checks that every #include and every target_link_libraries runs with the layering.

The system's layers, bottom to top:
    platform <- interfaces <- support <- lld (device <- settings <- core) <- hal <- ui, buttonhal
Inside the driver core: process <- read <- scanner, surface, firmware <- module.
sim/ is built on the platform only; tools/, bench/ and fuzz/ are programs on top, but hal/, ui/,
buttonhal/ and tools/ reach the driver only through interfaces/, never by including lld/.
testing/ holds the fixtures of the tests; only tests and the fuzz targets use it, and nothing
outside a tests folder reaches into one.

Inside platform/ each folder stands for one Windows module, and the modules have one order
(PLATFORM_ORDER): a module includes and links only those below it. A call that must go up goes
through a hook that the lower module owns and the upper one sets when it loads. Sub-folders
(kernel32/sync, core/ipc, ole32/remote, ...) belong to their module. winapi/ holds definitions
only: it includes nothing but winapi/ and the C++ library.

A quoted include must name a file of the tree, relative to the including file or to the root,
or one of the headers the build generates (GENERATED_HEADERS). So must a source file that a
comment names ("(backend.h)", "see testing/stack/StandinRecorder.h"): a bare name may sit in
any folder, a path may be given from the root, from the commenting file's folder, or by its
last folders ("remote/link.h").

Prints each offending line with its reason and exits 1 when there is one.
"""

import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# The platform's modules, bottom to top. The two umbrella headers stand above every module they
# gather; the platform server is a program over the whole library.
PLATFORM_ORDER = [
    "winapi",
    "text",
    "core",
    "kernel32",
    "msvcrt",
    "advapi32",
    "shell32",
    "wtsapi32",
    "version",
    "gdi32",
    "user32",
    "comctl32",
    "devices",
    "setupapi",
    "usb",
    "ole32",
    "oleaut32",
    "comsupp",
    "atl",
    "msxml6",
    "com.h",
    "win32.h",
    "server",
]
PLATFORM_RANK = {name: rank for rank, name in enumerate(PLATFORM_ORDER)}
# The shared library as a whole, which every module's objects make up: only what stands above
# all of them links it.
WHOLE_PLATFORM = "win32.h"

TOP_FOLDERS = ["platform", "interfaces", "support", "lld", "hal", "ui", "buttonhal", "sim", "tools",
               "bench", "testing", "fuzz"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inl")

# Headers the build writes: the panel's forms from uic.
GENERATED_HEADERS = {
    "ui_DriversConfig.h",
    "ui_NHScannerQTModuleConfigPanel.h",
    "ui_NHScannerQTModuleConfigPanelHWIP.h",
    "ui_NHScannerQTModuleDocPanel.h",
    "ui_NHScannerQTModuleImagePanel.h",
}

# The C++ library's headers that winapi/ may use.
CXX_HEADERS = set("""
    algorithm array atomic bit cassert cctype cerrno charconv climits cstddef cstdint cstdio cstdlib
    cstring cwchar functional initializer_list iterator limits memory new optional string string_view
    tuple type_traits utility vector
""".split())

# The scanner object's parts (its life cycle and dispatch, its control surface, its firmware
# update) use each other and everything below them in the driver core.
LLD_SCANNER_PARTS = ["platform/", "interfaces/", "support/", "lld/device/", "lld/settings/", "lld/core/process/",
                     "lld/core/read/", "lld/core/scanner/", "lld/core/surface/", "lld/core/firmware/"]

# What a file of each layer may include or link, by path prefix; the longest matching key
# applies. None: programs on top, which may use any layer.
LAYER_ALLOWS = {
    "interfaces/": ["platform/", "interfaces/"],
    "support/": ["platform/", "interfaces/", "support/"],
    "lld/device/": ["platform/", "interfaces/", "support/", "lld/device/"],
    "lld/settings/": ["platform/", "interfaces/", "support/", "lld/device/", "lld/settings/"],
    "lld/core/": ["platform/", "interfaces/", "support/", "lld/"],
    # Inside the driver core, bottom to top: the module's process-wide state; the scan job, which
    # knows the scanner object only by its host interface and its states; the scanner object's
    # parts; the module's exports and its table of open scanners.
    "lld/core/process/": ["platform/", "interfaces/", "support/", "lld/device/", "lld/settings/",
                          "lld/core/process/"],
    "lld/core/read/": ["platform/", "interfaces/", "support/", "lld/device/", "lld/settings/",
                       "lld/core/process/", "lld/core/read/", "lld/core/scanner/ScannerState.h"],
    "lld/core/scanner/": LLD_SCANNER_PARTS,
    "lld/core/surface/": LLD_SCANNER_PARTS,
    "lld/core/firmware/": LLD_SCANNER_PARTS,
    "hal/": ["platform/", "interfaces/", "support/", "hal/"],
    "ui/": ["platform/", "interfaces/", "support/", "ui/"],
    "buttonhal/": ["platform/", "interfaces/", "support/", "buttonhal/"],
    "sim/": ["platform/", "sim/"],
    # The fixtures of the platform's tests, and those built on the support library, the settings
    # engine (the fake HAL) and the simulated scanner.
    "testing/": ["platform/", "testing/"],
    "testing/support/": ["platform/", "interfaces/", "support/", "testing/"],
    "testing/hal/": ["platform/", "interfaces/", "support/", "lld/", "testing/"],
    "testing/sim/": ["platform/", "sim/", "testing/"],
    "testing/stack/": ["platform/", "interfaces/", "testing/"],
    "tools/": None,
    "bench/": None,
    "fuzz/": None,
}

# What the tests of a layer may use besides it: fixtures; for the driver and the HAL the
# simulated scanner; for the support library's sink, the button adapter and the panel (which
# reads the service's log lines) the stand-ins they install.
TEST_EXTRAS = {
    "platform/": ["testing/"],
    "support/": ["testing/", "tools/standins/"],
    "lld/": ["testing/", "sim/"],
    "hal/": ["testing/", "sim/"],
    "ui/": ["testing/", "sim/", "tools/standins/", "tools/qtleakcheck/"],
    "buttonhal/": ["testing/", "sim/", "tools/standins/"],
    "sim/": ["testing/"],
    "interfaces/": ["testing/"],
}

# The benchmarks drive the stack as the tests do, through their fixtures and clients.
TEST_USERS = ("testing/", "fuzz/", "bench/")

# Layers that reach the driver only through interfaces/, programs on top included.
NO_DRIVER_INCLUDES = ("hal/", "ui/", "buttonhal/", "tools/")


def in_tests(path):
    """True for a file inside a tests folder (tests/, moduletests/, simtests/, ...)."""
    return any(part.endswith("tests") for part in path.split("/")[:-1])


def longest_key(table, path):
    keys = [key for key in table if path.startswith(key)]
    return max(keys, key=len) if keys else None


def platform_module(path):
    """The module of a path under platform/: its first folder, or the root header's name; the
    library's own CMakeLists.txt stands for the whole library."""
    parts = path.split("/")
    if parts[1:] == ["CMakeLists.txt"]:
        return WHOLE_PLATFORM
    return parts[1] if len(parts) > 1 else None


def platform_violation(source, target, source_is_test):
    """Why a platform file may not use target (a path of the tree), or None."""
    if not target.startswith("platform/"):
        if source_is_test and target.startswith("testing/support/"):
            return "the platform's tests do not use support/ fixtures"
        if source_is_test and target.startswith("testing/"):
            return None
        return "the platform uses only the platform"
    source_module = platform_module(source)
    target_module = platform_module(target)
    if source_module not in PLATFORM_RANK:
        return "platform/%s is not in the platform's module order" % source_module
    if target_module not in PLATFORM_RANK:
        return "platform/%s is not in the platform's module order" % target_module
    if source_is_test:
        # A module's tests run over the whole library.
        return None
    if source_module == "winapi" and target_module != "winapi":
        return "winapi/ includes only winapi/ and the C++ library"
    if PLATFORM_RANK[target_module] > PLATFORM_RANK[source_module]:
        return "%s stands below %s in the platform's module order" % (source_module, target_module)
    return None


def layer_name(path):
    key = longest_key(LAYER_ALLOWS, path)
    return key.rstrip("/") if key else path.split("/")[0]


def violation(source, target):
    """Why source may use target (both paths of the tree), or None."""
    source_is_test = in_tests(source)
    if not source_is_test and in_tests(target) and not source.startswith("bench/"):
        return "only tests and benchmarks use a tests folder"
    if not source_is_test and target.startswith("testing/") and not source.startswith(TEST_USERS):
        return "only tests, benchmarks and fuzz targets use testing/"
    if source.startswith("testing/") and not source.startswith(("testing/support/", "testing/hal/")) \
            and target.startswith("testing/support/"):
        return "the platform's fixtures do not use support/ fixtures"
    if source.startswith(NO_DRIVER_INCLUDES) and target.startswith("lld/"):
        return "%s reaches the driver only through interfaces/" % source.split("/")[0]
    if source.startswith("platform/"):
        return platform_violation(source, target, source_is_test)
    key = longest_key(LAYER_ALLOWS, source)
    if key is None or LAYER_ALLOWS[key] is None:
        return None
    allowed = list(LAYER_ALLOWS[key])
    if source_is_test:
        allowed += TEST_EXTRAS.get(longest_key(TEST_EXTRAS, source) or "", [])
    if target.startswith(tuple(allowed)):
        return None
    return "%s does not use %s" % (layer_name(source), os.path.dirname(target) + "/")


def source_files():
    for top in TOP_FOLDERS:
        for folder, subfolders, files in os.walk(os.path.join(ROOT, top)):
            subfolders[:] = sorted(d for d in subfolders if not d.startswith("build"))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), ROOT)


INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def resolve(source, name):
    """The tree path a quoted include names, "" for a generated header, or None."""
    for candidate in (os.path.join(os.path.dirname(source), name), name):
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(ROOT, candidate)):
            return candidate
    if os.path.basename(name) in GENERATED_HEADERS:
        return ""
    return None


def check_includes(report):
    for source in source_files():
        with open(os.path.join(ROOT, source), encoding="utf-8", errors="replace") as handle:
            lines = handle.readlines()
        for number, text in enumerate(lines, 1):
            match = INCLUDE_RE.match(text)
            if not match:
                continue
            kind, name = match.groups()
            reason = None
            if kind == "<":
                if source.startswith("platform/winapi/") and not in_tests(source) and name not in CXX_HEADERS:
                    reason = "winapi/ includes only winapi/ and the C++ library"
            else:
                target = resolve(source, name)
                if target is None:
                    reason = "names no file of the tree nor a generated header"
                elif target:
                    reason = violation(source, target)
            if reason:
                report(source, number, text.rstrip("\n"), reason)


# The functions of the build that define a target, and the name each gives it.
TARGET_FUNCTIONS = {
    "add_library": "{}",
    "add_executable": "{}",
    "krn_platform_group": "platform_{}",
    "krn_platform_test_binary": "{}",
    "krn_test_binary": "{}",
    "krn_dll": "{}",
    "krn_scanlld_module": "{}",
    "krn_com_test_program": "{}",
    "krn_fuzz_target": "fuzz_{}_replay",
}
# Targets that the build options define.
OUTSIDE_TARGETS = {"krn_options"}
# Targets whose sources sit in another folder than their definition: testing/'s own list builds
# the support library's fixtures.
TARGET_HOMES = {"testing": "testing/support/CMakeLists.txt"}
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE"}
COMMAND_RE = re.compile(r"^\s*([A-Za-z_][A-Za-z0-9_]*)\s*\(([^)]*)\)", re.MULTILINE)


def cmake_files():
    for top in TOP_FOLDERS + ["."]:
        start = os.path.join(ROOT, top)
        for folder, subfolders, files in os.walk(start):
            subfolders[:] = sorted(d for d in subfolders if not d.startswith("build") and top != ".")
            if "CMakeLists.txt" in files:
                yield os.path.relpath(os.path.join(folder, "CMakeLists.txt"), ROOT)


def cmake_commands(path):
    """Each command of a CMake file outside function bodies: (line, name, arguments)."""
    with open(os.path.join(ROOT, path), encoding="utf-8") as handle:
        text = handle.read()
    text = re.sub(r"#[^\n]*", "", text)
    depth = 0
    for match in COMMAND_RE.finditer(text):
        name = match.group(1).lower()
        line = text.count("\n", 0, match.start(1)) + 1
        if name in ("function", "macro"):
            depth += 1
            continue
        if name in ("endfunction", "endmacro"):
            depth -= 1
            continue
        if depth == 0:
            yield line, name, match.group(2).split()


def check_links(report):
    defined = {}
    links = []
    for path in sorted(set(cmake_files())):
        for line, name, arguments in cmake_commands(path):
            if name in TARGET_FUNCTIONS and arguments and "$" not in arguments[0]:
                defined[TARGET_FUNCTIONS[name].format(arguments[0])] = path
            if name == "krn_platform_group" and arguments:
                links.append((path, line, "platform_" + arguments[0], arguments[1:]))
            if name == "target_link_libraries" and arguments and "$" not in arguments[0]:
                links.append((path, line, arguments[0], arguments[1:]))
    defined.update(TARGET_HOMES)
    for path, line, target, libraries in links:
        source = defined.get(target, path)
        for library in libraries:
            if library in LINK_KEYWORDS or library in OUTSIDE_TARGETS or "::" in library or "$" in library:
                continue
            if library not in defined:
                report(path, line, "%s links %s" % (target, library), "names no target of the build")
                continue
            reason = link_violation(source, defined[library])
            if reason:
                report(path, line, "%s links %s" % (target, library), reason)


def link_violation(source, target):
    """Why the target defined in source's folder may link the one defined in target's folder."""
    if target == "platform/CMakeLists.txt":
        # The whole library: what stands on the platform links it, none of its own modules.
        if source.startswith("platform/") and not in_tests(source):
            module = platform_module(source)
            if PLATFORM_RANK.get(module, -1) <= PLATFORM_RANK[WHOLE_PLATFORM]:
                return "%s is part of libplatform and links none of it" % module
        return None
    return violation(source, target)


# The files whose comments are read, beside the sources: the build's and the scripts'.
COMMENTED_SUFFIXES = SOURCE_SUFFIXES + (".py", ".sh", ".cmake", "CMakeLists.txt")
# A word of a comment that names a file: the kinds of file that a comment points a reader to.
NAMED_FILE_RE = re.compile(r"(?<![\w./-])((?:[\w.-]+/)*[\w-]+(?:\.[\w-]+)*\.(?:h|hpp|cpp|cc|inl|py|sh|cmake))\b")
C_COMMENT_RE = re.compile(r"^\s*(?:/\*|\*)")


def tree_files():
    """Every file of the tree (build folders and hidden folders left out), by path."""
    for folder, subfolders, files in os.walk(ROOT):
        subfolders[:] = sorted(d for d in subfolders if not d.startswith(("build", ".")))
        for name in sorted(files):
            yield os.path.relpath(os.path.join(folder, name), ROOT).replace(os.sep, "/")


def comment_text(path, line):
    """The comment part of one line, or "" (a C++ line comment, a block comment's line, a line
    of # comment in a script or in the build)."""
    if path.endswith(SOURCE_SUFFIXES):
        if INCLUDE_RE.match(line):
            return ""
        start = line.find("//")
        if start >= 0:
            return line[start:]
        return line if C_COMMENT_RE.match(line) else ""
    return line if line.lstrip().startswith("#") and not line.startswith("#!") else ""


def check_comment_files(report):
    paths = list(tree_files())
    names = {os.path.basename(path) for path in paths}
    for source in paths:
        if not source.endswith(COMMENTED_SUFFIXES):
            continue
        folder = os.path.dirname(source)
        with open(os.path.join(ROOT, source), encoding="utf-8", errors="replace") as handle:
            lines = handle.readlines()
        for number, text in enumerate(lines, 1):
            for match in NAMED_FILE_RE.finditer(comment_text(source, text)):
                name = match.group(1)
                if "/" not in name:
                    known = name in names or name in GENERATED_HEADERS
                else:
                    known = any(path == name or path == os.path.normpath(os.path.join(folder, name)) or
                                path.endswith("/" + name) for path in paths)
                if not known:
                    report(source, number, text.rstrip("\n"), "the comment names %s, no file of the tree" % name)


def main(arguments):
    global ROOT
    if len(arguments) == 2 and arguments[0] == "--root":
        ROOT = os.path.abspath(arguments[1])
    elif arguments:
        print("usage: check_layers.py [--root TREE]", file=sys.stderr)
        return 2
    failures = []

    def report(path, line, text, reason):
        failures.append(1)
        print("%s:%d: %s    <- %s" % (path, line, text.strip(), reason))

    check_includes(report)
    check_links(report)
    check_comment_files(report)
    if failures:
        print("check-layers: %d line(s) against the layering or naming no file" % len(failures),
              file=sys.stderr)
        return 1
    print("check-layers: includes and links follow the layering; comments name files of the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
