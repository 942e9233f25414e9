#!/usr/bin/env python3
"""What stands at RULEPORT.OUT or RULEPORT.CSV before a run of ruleport.exe
under wine: only a plain file is ever written. A directory, a pipe, a device
or a link of any kind there (wine shows the Unix side's links as the files
they lead to) is refused at once, no open waiting on a pipe: error 75,
"Pfad-/Datei-Zugriffsfehler", exit status 1, and what was refused (and what
a link leads to) is left as it was."""

import os
import stat
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_runs as wr  # noqa: E402
import filters  # noqa: E402

# A table larger than a pipe holds (64 KiB): a write to a pipe without a
# reader would wait for one once the pipe is full.
RULES = 2000
FIRST = filters.FIRST_LINE + b"\r\n"
REFUSED = (rb"\r\nPfad-/Datei-Zugriffsfehler in Zeile Keine Zeilennummer in Modul RULEPORT"
           rb" an Adresse [0-9A-F]{4}:[0-9A-F]{4}\r\n\Z")
NOTES = b"the user's own notes\r\n"
# Ample for a run that refuses at once; a run that waits on a pipe never ends.
TIMEOUT = 60


def read(path):
    with open(path, "rb") as f:
        return f.read()


class PlantedEntriesTest(wr.Case):

    def plant(self, cwd, name, kind):
        """Puts kind at name in cwd; returns a check that it, and what it
        leads to, was left alone."""
        path = os.path.join(cwd, name)
        notes = os.path.join(cwd, "notes.txt")
        if kind == "link to a file":
            wr.put(cwd, "notes.txt", NOTES)
            os.chmod(notes, 0o600)
            os.symlink("notes.txt", path)
            return lambda: (self.assertEqual(read(notes), NOTES),
                            self.assertEqual(stat.S_IMODE(os.stat(notes).st_mode), 0o600))
        if kind == "link that leads nowhere":
            os.symlink("notes.txt", path)
            return lambda: self.assertFalse(os.path.lexists(notes))
        if kind in ("fifo", "link to a fifo"):
            fifo = path if kind == "fifo" else os.path.join(cwd, "pipe")
            os.mkfifo(fifo)
            if kind != "fifo":
                os.symlink("pipe", path)
            return lambda: self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        if kind == "link to a device":
            os.symlink("/dev/null", path)
            return lambda: self.assertEqual(os.readlink(path), "/dev/null")
        if kind in ("directory", "link to a directory"):
            directory = path if kind == "directory" else os.path.join(cwd, "folder")
            os.mkdir(directory)
            if kind != "directory":
                os.symlink("folder", path)
            return lambda: self.assertEqual(os.listdir(directory), [])
        raise ValueError(kind)

    def run_refusing(self, cwd, name):
        """Runs the program in cwd; on a wait past TIMEOUT, opens every pipe
        there for reading so that the run can end, and fails."""
        try:
            return wr.run_windows(cwd, ["filters.pce"], timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            for entry in os.listdir(cwd):
                path = os.path.join(cwd, entry)
                if stat.S_ISFIFO(os.stat(path).st_mode):
                    os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK))
            self.fail("the run waited at %s" % name)

    def test_what_is_no_plain_file_is_refused_and_never_waited_on(self):
        kinds = ["link to a file", "link that leads nowhere", "fifo", "link to a fifo",
                 "link to a device", "directory", "link to a directory"]
        for name in ("RULEPORT.OUT", "RULEPORT.CSV"):
            for kind in kinds:
                with self.subTest(name=name, kind=kind):
                    cwd = self.scratch()
                    filters.write(os.path.join(cwd, "filters.pce"), RULES)
                    left_alone = self.plant(cwd, name, kind)
                    run = self.run_refusing(cwd, name)
                    self.assertEqual(run.status, 1, run.screen)
                    self.assertRegex(run.screen, REFUSED)
                    if name == "RULEPORT.CSV":
                        self.assertEqual(run.file("RULEPORT.OUT"), FIRST)
                    left_alone()

    def test_a_plain_file_there_is_written_over(self):
        cwd = self.scratch()
        filters.write(os.path.join(cwd, "filters.pce"), RULES)
        wr.put(cwd, "RULEPORT.OUT", b"an older first line, longer than the new one\r\n")
        wr.put(cwd, "RULEPORT.CSV", b"an older table\r\n" * 100)
        run = wr.run_windows(cwd, ["filters.pce"], timeout=TIMEOUT)
        self.assertEqual(run.status, 0, run.screen)
        self.assertEqual(run.file("RULEPORT.OUT"), FIRST)
        table = run.file("RULEPORT.CSV")
        self.assertTrue(table.startswith(filters.HEADER))
        self.assertEqual(table.count(b"\r\n"), RULES + 1)
        self.assertNotIn(b"older", table)


if __name__ == "__main__":
    wr.require(wr.PROGRAM)
    unittest.main()
