"""The README's own command lines for the files users bring, run as written:
a filter file whose lines end in LF alone converts to "0 rules." until the
README's line gives it CR LF line ends, and the README's line for UTF-8
makes a copy of the table with a byte order mark. A failed copy leaves the
table of an earlier run as it was, which the README tells users to look
for."""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runs  # noqa: E402
from runs import PROGRAM  # noqa: E402

SOURCE = os.environ.get("RULEPORT_SOURCE", os.path.dirname(runs.TESTS))
SAMPLE = os.path.join(SOURCE, "examples", "filters.pce")


def readme_line(starts):
    """The one line of the README's shell blocks that begins with starts."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        blocks = re.findall(r"^```sh\n(.*?)^```$", f.read(), re.M | re.S)
    lines = [line for block in blocks for line in block.splitlines() if line.startswith(starts)]
    assert len(lines) == 1, (starts, lines)
    return lines[0]


def shell(line, cwd):
    """Runs line in sh, with ruleport first on PATH."""
    env = dict(os.environ, PATH=os.path.dirname(PROGRAM) + os.pathsep + os.environ["PATH"])
    env.pop("COMSPEC", None)
    return subprocess.run(["sh", "-c", line], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)


def convert(work, name):
    done = subprocess.run([PROGRAM, name], cwd=work, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    return done.returncode, done.stdout


class ReadmeCommandsTest(runs.Case):
    def test_a_file_with_lf_line_ends_is_no_rules_until_the_readmes_line_converts_it(self):
        with open(SAMPLE, "rb") as f:
            sample = f.read()
        work = self.scratch()
        with open(os.path.join(work, "Filters.pce"), "wb") as f:
            f.write(sample.replace(b"\r\n", b"\n"))
        status, out = convert(work, "Filters.pce")
        self.assertEqual(status, 0, out)
        self.assertTrue(out.endswith(b"\r\n0 rules.\r\n"), out[-40:])
        self.assertEqual(self.read(work, "RULEPORT.CSV").count(b"\r\n"), 1)  # the header row

        done = shell(readme_line("sed "), work)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read(work, "Filters-crlf.pce"), sample)
        self.assertTrue(done.stdout.endswith(b"\r\n5 rules.\r\n"), done.stdout[-40:])

    def test_the_readmes_line_makes_a_utf8_copy_with_a_byte_order_mark(self):
        if shutil.which("iconv") is None:
            self.skipTest("iconv is not installed")
        work = self.scratch()
        table = '"Rule";"Value"\r\n"M\u00e4rz";"Gr\u00fc\u00dfe \u20ac"\r\n'.encode("cp1252")
        with open(os.path.join(work, "RULEPORT.CSV"), "wb") as f:
            f.write(table)
        done = shell(readme_line("{ printf "), work)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read(work, "ruleport-utf8.csv"),
                         b"\xef\xbb\xbf" + table.decode("cp1252").encode("utf-8"))

    def test_a_failed_copy_leaves_the_table_of_an_earlier_run(self):
        work = self.scratch()
        shutil.copy(SAMPLE, os.path.join(work, "filters.pce"))
        self.assertEqual(convert(work, "filters.pce")[0], 0)
        earlier = self.read(work, "RULEPORT.CSV")
        status, out = convert(work, "missing.pce")
        self.assertEqual(status, 1)
        self.assertIn(b"Datei nicht gefunden", out)
        self.assertEqual(self.read(work, "RULEPORT.CSV"), earlier)


if __name__ == "__main__":
    runs.require_program()
    unittest.main()
