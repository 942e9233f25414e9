#!/usr/bin/env python3
"""The conversion by ruleport.exe under wine, compared byte for byte with
the normal build's on the same files: the files it leaves, its redirected
screen and its exit status, for the sample, a large seeded filter file, the
grammar's cases and the ends."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_runs as wr  # noqa: E402

# One record of nine lines.
PLAIN = b"rule a\r\nin\r\nw\r\nc\r\nv\r\nand\r\nw2\r\nc2\r\nv2\r\n"


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


def record(*fields):
    return crlf(b"rule r", *fields)


# Filter files that exercise the record grammar, the line ends and the ends
# of a run; each is converted by both builds from mail/filters.pce.
CASES = {
    "the sample": None,
    "all optional lines": crlf(b"first", b"rule x", b"transfer Lists\\x", b"stop  ",
                               b"outgoing", b"manual ", b"w", b"c", b"v", b"or", b"w2",
                               b"c2", b"v2"),
    "field bytes and doubled quotation marks":
        crlf(b"first") + record(b"in", b"w", b"c", b'a;b "hi" \t' + bytes(range(0x80, 0x100)),
                                b"and", b"w2", b"c2", b'"'),
    "a lone LF inside a field": crlf(b"first") + record(b"in", b"w", b"c", b"two\nlines",
                                                         b"and", b"w2", b"c2", b"v2"),
    "LF line ends make one first line": b"first\nrule a\nin\nw\nc\nv\nand\nw2\nc2\nv2\n",
    "no rules": crlf(b"first line only"),
    "last record ends in CR": crlf(b"first") + PLAIN + PLAIN[:-2] + b"\r",
    "last record ends with the data": crlf(b"first") + PLAIN + PLAIN[:-2],
    "Ctrl-Z ends the data": crlf(b"first") + PLAIN + PLAIN[:-2] + b"\x1agarbage",
    "data ends inside a record": crlf(b"first") + PLAIN * 2 + b"rule cut\r\nin\r\nw\r\n",
    "a wrong rule stops the run": crlf(b"first") + PLAIN * 3 + b"Rule b\r\n",
    "an empty line after the records": crlf(b"first") + PLAIN * 3 + b"\r\n",
    "an empty filter file": b"",
    "Ctrl-Z first": b"\x1afirst\r\n",
    "a line longer than the read blocks": crlf(b"first") + record(b"in", b"w", b"c", b"v" * 3000,
                                                                  b"and", b"w2", b"c2", b"v2"),
}


class ConversionTest(wr.Case):

    def both(self, data, argument="mail/filters.pce", files=None, stored=None):
        """Runs both builds on the same files; returns (windows, linux)."""
        runs = []
        for run in (wr.run_windows, wr.run_linux):
            directory = self.scratch()
            wr.put(directory, stored or argument, data)
            for name, contents in (files or {}).items():
                wr.put(directory, name, contents)
            runs.append(run(directory, argument.split(" ")))
        return runs

    def assertSameRun(self, windows, linux):
        self.assertEqual(windows.status, linux.status, windows.screen)
        self.assertEqual(windows.outputs(), linux.outputs())
        self.assertEqual(windows.screen, linux.screen)

    def test_every_case_gives_the_same_bytes_and_status_as_the_normal_build(self):
        with open(wr.SAMPLE, "rb") as f:
            sample = f.read()
        for name, data in CASES.items():
            with self.subTest(name):
                windows, linux = self.both(sample if data is None else data)
                self.assertSameRun(windows, linux)
        windows, _ = self.both(sample)
        self.assertEqual(windows.status, 0)
        self.assertTrue(windows.screen.endswith(b"*****\r\n5 rules.\r\n"), windows.screen)
        self.assertIn(b"        1 Datei(en) kopiert\r\n", windows.screen)

    def test_the_ends_that_the_grammar_cases_reach(self):
        ends = [("data ends inside a record", b"Eingabe nach Dateiende"),
                ("a wrong rule stops the run", b"STOP")]
        for name, message in ends:
            with self.subTest(name):
                windows, _ = self.both(CASES[name])
                self.assertEqual(windows.status, 1)
                self.assertIn(b"\r\n" + message + b" in Zeile Keine Zeilennummer", windows.screen)
        windows, _ = self.both(CASES["a wrong rule stops the run"])
        self.assertIn(b"***Rule wrong\r\n", windows.screen)

    def test_a_seeded_random_file_of_10000_rules_gives_the_same_tables(self):
        source = os.path.join(self.scratch(), "filters.pce")
        subprocess.run([sys.executable, os.path.join(wr.SOURCE, "bench", "make_filters.py"),
                        "10000", source, "--seed", "17"], check=True)
        with open(source, "rb") as f:
            data = f.read()
        times = {}
        runs = {}
        for name, run in (("windows", wr.run_windows), ("linux", wr.run_linux)):
            directory = self.scratch()
            wr.put(directory, "filters.pce", data)
            start = time.monotonic()
            runs[name] = run(directory, ["filters.pce"])
            times[name] = time.monotonic() - start
        self.assertEqual(runs["windows"].status, 0, runs["windows"].screen[-200:])
        self.assertTrue(runs["windows"].screen.endswith(b"\r\n10000 rules.\r\n"))
        self.assertEqual(runs["windows"].outputs(), runs["linux"].outputs())
        print("10000 rules: %.2f s under wine, %.2f s on Linux" % (times["windows"], times["linux"]),
              file=sys.stderr)

    def test_a_missing_filter_file_leaves_a_stale_working_copy_untouched(self):
        stale = crlf(b"an earlier run's first line") + PLAIN
        for name, working_copy in [("no working copy", None), ("a stale one", stale)]:
            with self.subTest(name):
                directory = self.scratch()
                if working_copy is not None:
                    wr.put(directory, "RULEPORT.FIL", working_copy)
                run = wr.run_windows(directory, ["mail/missing.pce"])
                self.assertEqual(run.status, 1, run.screen)
                self.assertRegex(run.screen, rb"\r\nDatei nicht gefunden in Zeile Keine Zeilennummer"
                                 rb" in Modul RULEPORT an Adresse [0-9A-F]{4}:[0-9A-F]{4}\r\n$")
                self.assertEqual(run.outputs(), {"RULEPORT.FIL": working_copy,
                                                 "RULEPORT.OUT": None, "RULEPORT.CSV": None})

    def test_the_argument_names_one_file_in_any_case_with_blanks_quoted_or_not(self):
        cases = [
            ("a name in another case", "Mail/Filters.PCE", "mail/filters.pce"),
            ("backslashes", "mail/filters.pce", "mail\\filters.pce"),
            ("blanks without quotation marks", "my mail/my filters.pce", "my mail/my filters.pce"),
            ("blanks in quotation marks", "my mail/my filters.pce", '"my mail/my filters.pce"'),
        ]
        data = crlf(b"first") + PLAIN
        for name, stored, argument in cases:
            with self.subTest(name):
                directory = self.scratch()
                wr.put(directory, stored, data)
                line = wr.windows_path(wr.PROGRAM).encode() + b" " + argument.encode()
                run = wr.run_windows_batch(directory, [line])
                self.assertEqual(run.status, 0, run.screen)
                self.assertEqual(run.file("RULEPORT.FIL"), data)
                self.assertTrue(run.file("RULEPORT.CSV").endswith(
                    b'"a";"";"in";"";"";"w";"c";"v";"and";"w2";"c2";"v2"\r\n'))

    def with_comspec_in_capitals(self, directory, argument):
        # Windows spells it ComSpec; that one goes first, so that the new
        # one is spelt as given.
        program = wr.windows_path(wr.PROGRAM).encode()
        return wr.run_windows_batch(directory, [b"set ComSpec=", b"set COMSPEC=" + wr.WINE_CMD.encode(),
                                                program + b" " + argument])

    def test_comspec_in_capitals_names_the_interpreter(self):
        with open(wr.SAMPLE, "rb") as f:
            sample = f.read()
        directory = self.scratch()
        wr.put(directory, "mail/filters.pce", sample)
        run = self.with_comspec_in_capitals(directory, b"mail\\filters.pce")
        _, linux = self.both(sample)
        self.assertEqual(run.status, 0, run.screen)
        self.assertEqual(run.outputs(), linux.outputs())
        # wine's cmd.exe says nothing about a copy that worked.
        self.assertNotIn(b"Datei(en) kopiert", run.screen)
        failed = self.with_comspec_in_capitals(self.scratch(), b"mail\\missing.pce")
        self.assertEqual(failed.status, 1)
        self.assertIn(b"Datei nicht gefunden in Zeile", failed.screen)


if __name__ == "__main__":
    wr.require(wr.PROGRAM, wr.LINUX_PROGRAM)
    unittest.main()
