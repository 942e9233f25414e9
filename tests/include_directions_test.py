"""The layers' include directions: every #include of the program's sources
points to its own folder or to one the table allows, only a host's own
files include its headers, and no folder holds a loop of units.

A unit is a header and its source (x.h and x.cc); a unit depends on another
of its folder when either of its files includes the other's header. A loop
of units is a knot that none of them can be read, tested or changed
without the others: each folder's units form a one-way order, as the
folders do.

Run with RULEPORT_SOURCE set to the source tree (ctest does), or from it.
"""

import os
import re
import tempfile
import unittest

SOURCE = os.environ.get("RULEPORT_SOURCE", ".")

# Each folder of the program and the folders it may include besides itself,
# bottom up. shell/ is a program of its own over platform/
ALLOWED = {
    "platform": set(),
    "system": {"platform"},
    "textio": {"platform", "system"},
    "rules": {"platform", "system", "textio"},
    "driver": {"platform", "system", "textio", "rules"},
    "shell": {"platform"},
}

# Host headers, the system's headers in angle brackets that end in .h (all
# but these few, which every host has), are included only by a file named for
# its host (posix_*, windows_*), and such files stand only in platform/ and
# shell/. The program's layers know the machine by platform/'s interfaces
# alone. shell/ is the interpreter, a program of its own beside them: it
# makes its copy with the host's own file calls (into a temporary file that
# is renamed over the destination, the data moved by the kernel), which the
# program's files by handle, in DOS terms, neither offer nor should.
NOT_HOST_HEADERS = {"emmintrin.h", "gtest/gtest.h", "gmock/gmock.h"}
HOST_FOLDERS = {"platform", "shell"}
HOST_PREFIXES = ("posix_", "windows_")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def problems_in(root):
    """The wrong includes under root, one "file:line: what" text each."""
    found = []
    for folder in sorted(ALLOWED):
        directory = os.path.join(root, folder)
        if not os.path.isdir(directory):
            continue
        for name in sorted(os.listdir(directory)):
            if not name.endswith((".h", ".cc")):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    bracket, header = match.groups()
                    where = f"{folder}/{name}:{number}"
                    if bracket == '"':
                        target = header.split("/", 1)[0] if "/" in header else folder
                        if target != folder and target not in ALLOWED[folder]:
                            found.append(f"{where}: {folder}/ may not include \"{header}\"")
                    elif header.endswith(".h") and header not in NOT_HOST_HEADERS:
                        if folder not in HOST_FOLDERS:
                            found.append(f"{where}: {folder}/ may not include the host header "
                                         f"<{header}>")
                        elif not name.startswith(HOST_PREFIXES):
                            found.append(f"{where}: only a file named for its host "
                                         f"(posix_*, windows_*) may include <{header}>")
    return found


def unit_includes(root, folder):
    """{unit: {other unit of the folder: "file:line" of the first include}}."""
    found = {}
    directory = os.path.join(root, folder)
    for name in sorted(os.listdir(directory)):
        if not name.endswith((".h", ".cc")):
            continue
        unit = name.rsplit(".", 1)[0]
        with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match or match.group(1) != '"':
                    continue
                target, _, header = match.group(2).rpartition("/")
                if (target or folder) != folder:
                    continue
                other = header.rsplit(".", 1)[0]
                if other != unit:
                    found.setdefault(unit, {}).setdefault(other, f"{folder}/{name}:{number}")
    return found


def loops_in(root):
    """One "folder/: a loop of units: a -> b -> a (where each include is)"
    text for each knot of units that include one another, in any folder."""
    found = []
    for folder in sorted(ALLOWED):
        if not os.path.isdir(os.path.join(root, folder)):
            continue
        edges = unit_includes(root, folder)
        for knot in knots(edges):
            cycle = cycle_in(edges, knot)
            where = ", ".join(edges[a][b] for a, b in zip(cycle, cycle[1:]))
            text = f"{folder}/: a loop of units: {' -> '.join(cycle)} ({where})"
            others = [unit for unit in knot if unit not in cycle]
            if others:
                text += f"; in other loops with them: {', '.join(others)}"
            found.append(text)
    return found


def knots(edges):
    """The strongly connected sets of more than one unit, each sorted."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in sorted(edges.get(unit, ())):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            knot = []
            while True:
                other = stack.pop()
                on_stack.discard(other)
                knot.append(other)
                if other == unit:
                    break
            if len(knot) > 1:
                result.append(sorted(knot))

    for unit in sorted(edges):
        if unit not in index:
            visit(unit)
    return sorted(result)


def cycle_in(edges, knot):
    """A shortest loop from the knot's first unit back to it, inside the knot."""
    start, members = knot[0], set(knot)
    paths = {start: [start]}
    queue = [start]
    while queue:
        unit = queue.pop(0)
        for other in sorted(edges.get(unit, ())):
            if other == start:
                return paths[unit] + [start]
            if other in members and other not in paths:
                paths[other] = paths[unit] + [other]
                queue.append(other)
    return knot


class IncludeDirections(unittest.TestCase):
    def test_every_include_points_down(self):
        problems = problems_in(SOURCE)
        if problems:
            self.fail("includes against the layer order:\n" + "\n".join(problems))

    def test_an_upward_include_is_named_by_file_and_line(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "system"))
            with open(os.path.join(root, "system", "fatal.cc"), "w") as f:
                f.write('#include "system/fatal.h"\n\n#include "textio/file_output.h"\n')
            os.makedirs(os.path.join(root, "textio"))
            with open(os.path.join(root, "textio", "text.cc"), "w") as f:
                f.write('#include <unistd.h>\n#include <cstring>\n#include "platform/dos.h"\n')
            os.makedirs(os.path.join(root, "shell"))
            for name in ("posix_output.cc", "output.cc"):
                with open(os.path.join(root, "shell", name), "w") as f:
                    f.write('#include "shell/output.h"\n\n#include <unistd.h>\n')
            self.assertEqual(problems_in(root), [
                "shell/output.cc:3: only a file named for its host (posix_*, windows_*) "
                "may include <unistd.h>",
                'system/fatal.cc:3: system/ may not include "textio/file_output.h"',
                "textio/text.cc:1: textio/ may not include the host header <unistd.h>",
            ])


    def test_no_folder_holds_a_loop_of_units(self):
        loops = loops_in(SOURCE)
        if loops:
            self.fail("units that include one another:\n" + "\n".join(loops))

    def test_a_loop_of_units_is_named_with_its_includes(self):
        # a.cc includes b.h, b.h includes c.h, c.cc includes a.h: one loop,
        # though no header includes itself; d.h beside them is no part of it.
        files = {
            "a.h": "", "a.cc": '#include "textio/a.h"\n#include "textio/b.h"\n',
            "b.h": '#pragma once\n#include "c.h"\n',
            "c.h": "", "c.cc": '#include "textio/c.h"\n\n#include "textio/a.h"\n'
                               '#include "textio/d.h"\n',
            "d.h": '#include "system/fatal.h"\n',
        }
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "textio"))
            for name, text in files.items():
                with open(os.path.join(root, "textio", name), "w") as f:
                    f.write(text)
            self.assertEqual(loops_in(root), [
                "textio/: a loop of units: a -> b -> c -> a "
                "(textio/a.cc:2, textio/b.h:2, textio/c.cc:3)",
            ])


if __name__ == "__main__":
    unittest.main()
