"""The layers' include directions: every #include of the program's sources
points to its own folder or to one the table allows, and nothing above
platform/ includes a host header.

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

# Above platform/ the host stays out of sight: of the headers that end in
# .h only these may be included in angle brackets.
ABOVE_PLATFORM_HEADERS = {"emmintrin.h", "gtest/gtest.h", "gmock/gmock.h"}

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
                    elif (folder not in ("platform", "shell") and header.endswith(".h")
                          and header not in ABOVE_PLATFORM_HEADERS):
                        found.append(f"{where}: {folder}/ may not include the host header "
                                     f"<{header}>")
    return found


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
            self.assertEqual(problems_in(root), [
                'system/fatal.cc:3: system/ may not include "textio/file_output.h"',
                "textio/text.cc:1: textio/ may not include the host header <unistd.h>",
            ])


if __name__ == "__main__":
    unittest.main()
