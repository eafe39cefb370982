#!/usr/bin/env python3
"""The build's own files checked: the include folders the compiler is given,
and the paths the CMake files write.

usage: build_folders.py SOURCE_DIR BUILD_DIR

Fails, with one line for each fault, when
  - a CMake file of the tree (CMakeLists.txt, *.cmake; build folders,
    node_modules and .git left out) holds, outside its comments, a slash
    standing alone between spaces: "${PROJECT_SOURCE_DIR} / src", a path
    broken into three arguments, as a C++ formatter leaves it;
  - a compile command of BUILD_DIR/compile_commands.json names an include
    folder of its own (-I, -iquote) outside the source tree and the build
    folder, or one that is not there: a folder outside the tree comes only
    from a package, as -isystem, and must be there too;
  - BUILD_DIR holds no compile_commands.json (nothing would be checked).
Prints "the build's include folders and paths are sound" and ends with 0
otherwise; 1 on a fault, 2 for wrong usage.
"""

import json
import os
import re
import shlex
import sys

# A slash with blanks on both sides, between two other characters.
LONE_SLASH = re.compile(r"\S[ \t]+/[ \t]+\S")


def code_of(line):
    """The line's unquoted code: its comment (from a '#' outside a quoted
    argument) left out and each quoted argument, a text of its own, blanked."""
    code, quoted = [], False
    for i, c in enumerate(line):
        if c == '"' and (i == 0 or line[i - 1] != "\\"):
            quoted = not quoted
            code.append(c)
        elif quoted:
            code.append("_")
        elif c == "#":
            break
        else:
            code.append(c)
    return "".join(code)


def cmake_files(source):
    for folder, subfolders, files in os.walk(source):
        # A build folder (one CMake configured, or any build*/ at the top,
        # which git ignores: the package's build keeps a copy of the tree
        # there), the npm installs and git's own.
        top = os.path.samefile(folder, source)
        subfolders[:] = sorted(
            s for s in subfolders
            if s not in (".git", "node_modules")
            and not (top and s.startswith("build"))
            and not os.path.exists(os.path.join(folder, s, "CMakeCache.txt")))
        for name in sorted(files):
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                yield os.path.join(folder, name)


def lone_slashes(source):
    faults = []
    for path in cmake_files(source):
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                if LONE_SLASH.search(code_of(line)):
                    faults.append(f"{os.path.relpath(path, source)}:{number}: a path broken at a slash "
                                  f"between spaces: {line.strip()}")
    return faults


def include_folders(arguments, directory):
    """(option, folder) of each include folder a compile command names."""
    found = []
    i = 0
    while i < len(arguments):
        a = arguments[i]
        for option in ("-isystem", "-iquote", "-I"):
            if a.startswith(option):
                folder = a[len(option):]
                if not folder and i + 1 < len(arguments):
                    i += 1
                    folder = arguments[i]
                found.append((option, os.path.normpath(os.path.join(directory, folder))))
                break
        i += 1
    return found


def inside(folder, root):
    return folder == root or folder.startswith(root.rstrip(os.sep) + os.sep)


def bad_include_folders(source, build):
    database = os.path.join(build, "compile_commands.json")
    try:
        with open(database, encoding="utf-8") as f:
            commands = json.load(f)
    except (OSError, ValueError) as e:
        return [f"{database}: cannot be read ({e}); the build must export its compile commands"]
    roots = [os.path.realpath(source), os.path.realpath(build)]
    faults = set()
    for entry in commands:
        arguments = entry.get("arguments") or shlex.split(entry.get("command", ""))
        directory = entry.get("directory", build)
        for option, folder in include_folders(arguments, directory):
            real = os.path.realpath(folder)
            if option != "-isystem" and not any(inside(real, root) for root in roots):
                faults.add(f"{option}{folder}: an include folder outside the tree "
                           f"(a package's folder comes as -isystem)")
            elif not os.path.isdir(real):
                faults.add(f"{option}{folder}: an include folder that is not there")
    return sorted(faults)


def main(argv):
    if len(argv) != 3:
        print("usage: build_folders.py SOURCE_DIR BUILD_DIR", file=sys.stderr)
        return 2
    source, build = argv[1], argv[2]
    faults = lone_slashes(source) + bad_include_folders(source, build)
    for fault in faults:
        print(f"FAULT {fault}")
    if faults:
        return 1
    print("the build's include folders and paths are sound")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
