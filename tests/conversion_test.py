#!/usr/bin/env python3
"""End-to-end tests of a conversion: the built ruleport run on real files.

Each test runs $RULEPORT_BUILD/ruleport in a fresh scratch directory, with
standard input from /dev/null, standard output to a pipe and no controlling
terminal, and compares the files it leaves and its exit status byte for byte.
Exits 77 (skipped) when the program has not been built.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

BUILD = os.environ.get("RULEPORT_BUILD", "build")
PROGRAM = os.path.abspath(os.path.join(BUILD, "ruleport"))
SOURCE = os.environ.get(
    "RULEPORT_SOURCE", os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLE = os.path.join(SOURCE, "examples", "filters.pce")

HEADER = (b'"Rule";"Transfer";"In/outcoming";"Stop";"Manual";"What";"Contains";'
          b'"Value";"Conjunction";"What2";"Contains2";"Value2"\r\n')
BANNER = (b"RULEPORT - Exporting Eudor filter rules to a CSV table.\r\n"
          b"RULEPORT contributors, Version 1.0 vom 15. Mai 2007.\r\n"
          b"Siehe auch https://ruleport.example.org/software/ruleport.html\r\n")
# A fatal message: the text, then where it was raised.
LOCATION = rb" in Zeile Keine Zeilennummer in Modul RULEPORT an Adresse [0-9A-F]{4}:[0-9A-F]{4}\r\n"

# One record of nine lines, and the row it gives.
PLAIN = b"rule a\r\nin\r\nw\r\nc\r\nv\r\nand\r\nw2\r\nc2\r\nv2\r\n"
PLAIN_ROW = b'"a";"";"in";"";"";"w";"c";"v";"and";"w2";"c2";"v2"\r\n'


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


class Run:
    """One run of the program in its own scratch directory."""

    def __init__(self, directory, argument, filter_file=None, working_copy=None,
                 files=None):
        self.directory = directory
        if filter_file is not None:
            self.put(argument, filter_file)
        if working_copy is not None:
            self.put("RULEPORT.FIL", working_copy)
        for name, data in (files or {}).items():
            self.put(name, data)
        env = {k: v for k, v in os.environ.items() if k not in ("COMSPEC", "LPT1")}
        args = [PROGRAM] + (argument.split(" ") if argument else [])
        done = subprocess.run(args, cwd=directory, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              start_new_session=True, timeout=60)
        self.status = done.returncode
        self.screen = done.stdout
        self.errors = done.stderr

    def put(self, name, data):
        path = os.path.join(self.directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def file(self, name):
        """The file's bytes, or None when it does not exist."""
        path = os.path.join(self.directory, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()


class ConversionTest(unittest.TestCase):

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)

    def convert(self, filter_file, argument="mail/filters.pce", **kwargs):
        return Run(self.scratch.name, argument, filter_file, **kwargs)

    def assertEndsNormally(self, run, rules):
        self.assertEqual(run.status, 0, run.screen)
        self.assertTrue(run.screen.startswith(BANNER), run.screen)
        self.assertTrue(run.screen.endswith(b"*" * rules + b"\r\n%d rules.\r\n" % rules),
                        run.screen)

    def assertFatal(self, run, message):
        self.assertEqual(run.status, 1, run.screen)
        self.assertRegex(run.screen, b"\r\n" + re.escape(message) + LOCATION + b"$")
        self.assertNotIn(b"rules.", run.screen)

    def test_the_sample(self):
        with open(SAMPLE, "rb") as f:
            sample = f.read()
        run = self.convert(sample)
        self.assertEndsNormally(run, 5)
        self.assertEqual(run.file("RULEPORT.FIL"), sample)
        self.assertEqual(run.file("RULEPORT.OUT"),
                         b"Eudor filter rules, written by Eudor 4.3\r\n")
        self.assertEqual(
            run.file("RULEPORT.CSV"),
            HEADER +
            b'"Mailing list";"Lists\\ruleport-users";"incoming";"";"";"From:";"contains";'
            b'"ruleport-users@lists.example.org";"ignore";"Any header";"contains";""\r\n'
            b'"Stop spam";"";"incoming";"stop ";"";"Subject:";"contains";"[SPAM]";"or";'
            b'"X-Spam-Flag:";"is";"YES"\r\n'
            b'"Family";"";"incoming";"";"";"From:";"ends with";"@family.example";"ignore";'
            b'"Any header";"contains";""\r\n'
            b'"Sign outgoing";"";"outgoing";"";"manual";"To:";"contains";"@example.com";'
            b'"ignore";"Any header";"contains";""\r\n'
            b'"Board minutes";"Work\\Board";"incoming";"stop ";"manual";"Subject:";"contains";'
            b'"Re: ""minutes; draft""";"and";"From:";"does not contain";"noreply@example.net"'
            b"\r\n")

    def test_field_bytes_pass_unchanged_but_quotation_marks_are_doubled(self):
        cases = [
            ("semicolons", b"a;b;", b'"a;b;"'),
            ("quotation marks", b'say "hi"', b'"say ""hi"""'),
            ("a quotation mark alone", b'"', b'""""'),
            ("bytes 80h to FFh", bytes(range(0x80, 0x100)), b'"' + bytes(range(0x80, 0x100)) + b'"'),
            ("a lone LF", b"two\nlines", b'"two\nlines"'),
            ("LF then CR", b"x\n\ry", b'"x\n\ry"'),
            ("a tab and blanks", b" \t ", b'" \t "'),
        ]
        for name, value, item in cases:
            with self.subTest(name):
                record = crlf(b"rule r", b"in", b"w", b"c", value, b"and", b"w2", b"c2", b"v2")
                run = self.convert(crlf(b"first") + record)
                self.assertEndsNormally(run, 1)
                self.assertEqual(run.file("RULEPORT.CSV"),
                                 HEADER + b'"r";"";"in";"";"";"w";"c";' + item +
                                 b';"and";"w2";"c2";"v2"\r\n')

    def test_no_rules(self):
        run = self.convert(crlf(b"first line only"))
        self.assertEndsNormally(run, 0)
        self.assertEqual(run.file("RULEPORT.OUT"), b"first line only\r\n")
        self.assertEqual(run.file("RULEPORT.CSV"), HEADER)

    def test_line_ends_of_lf_alone_make_one_first_line(self):
        data = b"first\nrule a\nin\nw\nc\nv\nand\nw2\nc2\nv2\n"
        run = self.convert(data)
        self.assertEndsNormally(run, 0)
        self.assertEqual(run.file("RULEPORT.OUT"), data + b"\r\n")
        self.assertEqual(run.file("RULEPORT.CSV"), HEADER)

    def test_the_last_record_may_end_in_cr_or_with_the_data(self):
        for name, ending in [("CR", b"\r"), ("end of data", b""), ("Ctrl-Z", b"\x1agarbage")]:
            with self.subTest(name):
                run = self.convert(crlf(b"first") + PLAIN + PLAIN[:-2] + ending)
                self.assertEndsNormally(run, 2)
                self.assertEqual(run.file("RULEPORT.CSV"), HEADER + PLAIN_ROW * 2)

    def test_data_ending_inside_a_record_keeps_the_complete_rows(self):
        run = self.convert(crlf(b"first") + PLAIN * 2 + b"rule cut\r\nin\r\nw\r\n")
        self.assertFatal(run, b"Eingabe nach Dateiende")
        self.assertEqual(run.file("RULEPORT.CSV"), HEADER + PLAIN_ROW * 2)
        self.assertIn(b"**\r\n", run.screen)

    def test_a_line_after_the_last_record_is_a_wrong_rule(self):
        for name, extra in [("an empty line", b"\r\n"), ("a word", b"Rule b\r\n")]:
            with self.subTest(name):
                run = self.convert(crlf(b"first") + PLAIN * 3 + extra)
                self.assertEqual(run.file("RULEPORT.CSV"), HEADER + PLAIN_ROW * 3)
                self.assertIn(b"***Rule wrong\r\n\r\n\r\nSTOP", run.screen)
                self.assertFatal(run, b"STOP")

    def test_an_empty_working_copy_writes_no_output_file(self):
        for name, data in [("empty", b""), ("Ctrl-Z first", b"\x1afirst\r\n")]:
            with self.subTest(name):
                run = self.convert(data)
                self.assertFatal(run, b"Eingabe nach Dateiende")
                self.assertIsNone(run.file("RULEPORT.OUT"))
                self.assertIsNone(run.file("RULEPORT.CSV"))

    def test_a_missing_filter_file_touches_nothing(self):
        stale = crlf(b"an earlier run's first line") + PLAIN
        for name, working_copy in [("no working copy", None), ("a stale one", stale)]:
            with self.subTest(name):
                with tempfile.TemporaryDirectory() as directory:
                    run = Run(directory, "mail/missing.pce", working_copy=working_copy)
                    self.assertFatal(run, b"Datei nicht gefunden")
                    self.assertIsNone(run.file("RULEPORT.OUT"))
                    self.assertIsNone(run.file("RULEPORT.CSV"))
                    self.assertEqual(run.file("RULEPORT.FIL"), working_copy)

    def test_older_longer_output_files_are_replaced(self):
        old = {"RULEPORT.OUT": b"o" * 3000, "RULEPORT.CSV": b"c" * 3000}
        run = self.convert(crlf(b"first") + PLAIN, files=old)
        self.assertEndsNormally(run, 1)
        self.assertEqual(run.file("RULEPORT.OUT"), b"first\r\n")
        self.assertEqual(run.file("RULEPORT.CSV"), HEADER + PLAIN_ROW)

    def test_the_argument_names_one_file_in_any_case_and_with_blanks(self):
        for name, stored, argument in [
                ("lower case", "mail/filters.pce", "mail/filters.pce"),
                ("mixed case on disk", "Mail/Filters.PCE", "mail/filters.pce"),
                ("blanks inside", "my mail/eudor filters.pce", "my mail/eudor filters.pce"),
                ("its own quotation marks", "my mail/f.pce", '"my mail/f.pce"')]:
            with self.subTest(name):
                with tempfile.TemporaryDirectory() as directory:
                    path = os.path.join(directory, stored)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, "wb") as f:
                        f.write(crlf(b"first") + PLAIN)
                    run = Run(directory, argument)
                    self.assertEndsNormally(run, 1)
                    self.assertEqual(run.file("RULEPORT.CSV"), HEADER + PLAIN_ROW)

    def test_a_long_row_is_one_line(self):
        value = b"x" * 20000
        record = crlf(b"rule r", b"in", b"w", b"c", value, b"and", b"w2", b"c2", value)
        run = self.convert(crlf(b"first") + record * 3)
        self.assertEndsNormally(run, 3)
        row = b'"r";"";"in";"";"";"w";"c";"' + value + b'";"and";"w2";"c2";"' + value + b'"\r\n'
        self.assertEqual(run.file("RULEPORT.CSV"), HEADER + row * 3)

    def test_a_field_item_beyond_the_text_limit_ends_the_run(self):
        value = b"q" * 32765
        record = crlf(b"rule r", b"in", b"w", b"c", value, b"and", b"w2", b"c2", b"v2")
        run = self.convert(crlf(b"first") + PLAIN + record)
        self.assertFatal(run, b"Unzul\x84ssiger Funktionsaufruf")
        self.assertEqual(run.file("RULEPORT.CSV"),
                         HEADER + PLAIN_ROW + b'"r";"";"in";"";"";"w";"c";')


if __name__ == "__main__":
    if not os.access(PROGRAM, os.X_OK):
        print("skipped: no %s" % PROGRAM)
        sys.exit(77)
    unittest.main()
