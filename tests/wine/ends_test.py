#!/usr/bin/env python3
"""The ends of ruleport.exe under wine on a real file system that fills up:
a full disk under the table, and a full disk during the copy."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_runs as wr  # noqa: E402

HEADER = (b'"Rule";"Transfer";"In/outcoming";"Stop";"Manual";"What";"Contains";'
          b'"Value";"Conjunction";"What2";"Contains2";"Value2"\r\n')
RECORD = (b"rule R%05d\r\ntransfer Ordner\r\nincoming\r\nFrom\r\ncontains\r\n"
          b"value with a ; and a \" mark\r\nand\r\nSubject\r\ncontains\r\nhello\r\n")
ROW = (b'"R%05d";"Ordner";"incoming";"";"";"From";"contains";"value with a ; and a "" mark";'
       b'"and";"Subject";"contains";"hello"\r\n')
LOCATION = rb" in Zeile Keine Zeilennummer in Modul RULEPORT an Adresse [0-9A-F]{4}:[0-9A-F]{4}\r\n$"


def records(n):
    return b"first line\r\n" + b"".join(RECORD.replace(b"%05d", b"%05d" % i) for i in range(n))


def table(n):
    return HEADER + b"".join(ROW.replace(b"%05d", b"%05d" % i) for i in range(n))


class FullDiskTest(wr.Case):

    def setUp(self):
        if not wr.IS_ROOT:
            self.skipTest("needs root to mount a small tmpfs")
        self.mounts = []
        self.root = tempfile.mkdtemp(prefix="rp-win-full-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.addCleanup(self.unmount)

    def unmount(self):
        for path in reversed(self.mounts):
            subprocess.run(["umount", "-l", path], check=False)

    def tmpfs(self, name, size):
        path = os.path.join(self.root, name)
        os.mkdir(path)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d,mode=777" % size, "tmpfs", path],
                       check=True)
        self.mounts.append(path)
        return path

    def source(self, data):
        return wr.put(self.scratch(), "filters.pce", data)

    def test_a_full_disk_under_the_table_keeps_every_block_written_before(self):
        # Five pages: a filler takes one, the working copy two, the first
        # line file one; the table finds one page left.
        cwd = self.tmpfs("full", 5 * 4096)
        wr.put(cwd, "filler", b"x" * 4096)
        data = records(40)
        self.assertLess(len(data), 2 * 4096)
        self.assertGreater(len(table(40)), 4096)
        run = wr.run_windows(cwd, [self.source(data)])
        self.assertEqual(run.status, 1, run.screen)
        self.assertRegex(run.screen, b"\r\nDiskette/Festplatte voll" + LOCATION)
        kept = run.file("RULEPORT.CSV")
        self.assertGreater(len(kept), 0)
        self.assertEqual(len(kept) % 512, 0)
        self.assertEqual(kept, table(40)[:len(kept)])
        self.assertEqual(run.file("RULEPORT.OUT"), b"first line\r\n")
        self.assertEqual(sorted(os.listdir(cwd)), ["RULEPORT.CSV", "RULEPORT.FIL", "RULEPORT.OUT", "filler"])

    def test_a_full_disk_during_the_copy_converts_nothing(self):
        cwd = self.tmpfs("copyfull", 2 * 4096)
        old = b"old working copy\r\n"
        wr.put(cwd, "RULEPORT.FIL", old)
        data = records(80)
        self.assertGreater(len(data), 2 * 4096)
        run = wr.run_windows(cwd, [self.source(data)])
        self.assertEqual(run.status, 1, run.screen)
        self.assertIn(b"Nicht gen\x81gend Speicherplatz\r\n", run.screen)
        self.assertRegex(run.screen, b"\r\nDatei nicht gefunden" + LOCATION)
        self.assertEqual(run.file("RULEPORT.FIL"), old)
        self.assertEqual(os.listdir(cwd), ["RULEPORT.FIL"])


if __name__ == "__main__":
    wr.require(wr.PROGRAM)
    unittest.main()
