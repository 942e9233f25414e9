"""The host's conventions for a command-line program: --help and --version
as the whole command line, and a terminal that takes no control sequences
(TERM unset, empty or dumb), where the run shows its text as plain lines."""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import filters  # noqa: E402
import runs  # noqa: E402
from runs import PROGRAM  # noqa: E402

VERSION = b"ruleport 1.0 (15. Mai 2007)\n"


def redirected(argv, cwd):
    done = subprocess.run([PROGRAM] + argv, cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=30)
    return done.returncode, done.stdout, done.stderr


class HelpAndVersion(runs.Case):
    def test_each_option_alone_prints_its_text_and_touches_nothing(self):
        for option, starts in (("--help", b"Usage: ruleport FILTER-FILE\n"),
                               ("--version", VERSION)):
            with self.subTest(option=option):
                work = self.scratch()
                status, out, err = redirected([option], work)
                self.assertEqual((status, err), (0, b""))
                self.assertTrue(out.startswith(starts), out)
                self.assertNotIn(b"\x1b", out)
                self.assertNotIn(b"RULEPORT -", out)  # no banner
                self.assertEqual(os.listdir(work), [])

    def test_the_version_names_the_licence_of_the_sources(self):
        _, out, _ = redirected(["--version"], self.scratch())
        with open(os.path.join(os.path.dirname(runs.TESTS), "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        self.assertTrue(licence.startswith("MIT License\n"), licence[:40])
        copyright_line = licence.splitlines()[2].replace("(c)", "(C)")
        self.assertEqual(out.decode("ascii").splitlines()[1:3],
                         [copyright_line, "License MIT: <https://opensource.org/license/mit>."])

    def test_a_file_called_like_an_option_is_converted_by_its_path(self):
        work = self.scratch()
        filters.write(os.path.join(work, "--help"), 3)
        status, out, _ = redirected(["./--help"], work)
        self.assertEqual(status, 0, out)
        rows, cut = filters.parse_table(self.read(work, "RULEPORT.CSV"))
        self.assertEqual(rows, [filters.expected_row(n) for n in range(3)])
        self.assertEqual(cut, [])
        # With another argument beside it, the option is part of a file name.
        status, out, _ = redirected(["--help", "x"], work)
        self.assertEqual(status, 1)
        self.assertIn(b"Datei nicht gefunden", out)

    def test_an_unwritable_standard_output_is_a_failure(self):
        with open("/dev/full", "wb") as full:
            done = subprocess.run([PROGRAM, "--version"], stdout=full, capture_output=False,
                                  stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"cannot be written", done.stderr)


class OnATerminal(runs.TerminalCase):
    def test_help_leaves_the_screen_and_the_terminal_as_they_were(self):
        work = self.scratch()
        pane = self.pane([PROGRAM, "--help"], cwd=work, record=True)
        self.assertEqual(pane.wait_for_end(), 0)
        self.assertEqual(pane.row(1), "Usage: ruleport FILTER-FILE")
        self.wait_until(lambda: b"ruleport.html" in pane.stream(), "the usage text")
        self.assertNotIn(b"\x1b", pane.stream())
        self.assert_terminal_as_found(pane)

    def test_a_terminal_without_controls_gets_plain_lines(self):
        # The same lines as a run with its output redirected writes.
        plain = self.scratch()
        filters.write(os.path.join(plain, "filters.pce"), 100)
        _, expected, _ = redirected(["filters.pce"], plain)
        self.assertTrue(expected.endswith(b"*" * 20 + b"\r\n100 rules.\r\n"), expected)
        for term in ("dumb", "", None):
            with self.subTest(term=term):
                work = self.scratch()
                filters.write(os.path.join(work, "filters.pce"), 100)
                env, unset = ({"TERM": term}, ()) if term is not None else ({}, ("TERM",))
                pane = self.pane([PROGRAM, "filters.pce"], cwd=work, env=env, unset=unset,
                                 record=True)
                self.assertEqual(pane.wait_for_end(), 0)
                self.wait_until(lambda: b"100 rules." in pane.stream(), "the count line")
                # The terminal's own output processing makes each LF a CR LF.
                stream = pane.stream().replace(b"\r\r\n", b"\r\n")
                self.assertNotIn(b"\x1b", stream)
                self.assertEqual(stream, expected)
                self.assertEqual(pane.capture()[:3], runs.BANNER_ROWS)
                self.assert_terminal_as_found(pane)

    def test_a_failure_without_controls_still_waits_for_a_key(self):
        work = self.scratch()
        pane = self.pane([PROGRAM, "missing.pce"], cwd=work, env={"TERM": "dumb"},
                         record=True)
        pane.wait_for_text(runs.PROMPT)
        self.assert_still_waiting(pane, "the prompt")
        pane.send_keys("x")
        self.assertEqual(pane.wait_for_end(), 1)
        self.wait_until(lambda: runs.PROMPT.encode("utf-8") in pane.stream(), "the prompt")
        stream = pane.stream()
        self.assertNotIn(b"\x1b", stream)
        self.assertIn("Datei nicht gefunden".encode(), stream)
        self.assert_terminal_as_found(pane)


if __name__ == "__main__":
    runs.require_program()
    unittest.main()
