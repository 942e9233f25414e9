#!/usr/bin/env python3
"""Windows names under wine as Windows users have them: the interpreter
chosen without COMSPEC (never a COMMAND.COM planted in a drive's root), file
names outside the code page (never converted into other characters), and
current directories and install folders in any script, past 260 characters
and on a network share.

A drive D: and a share \\\\SRV\\SHARE are made in the prefix (wine maps
dosdevices/d: and dosdevices/unc/SERVER/SHARE to host directories). "Without
the manifest's effect" runs copies of the executables whose resources are
taken out, as a Windows before 10 1903 runs them: its code page is then the
ANSI one (1252 here)."""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_runs as wr  # noqa: E402

OBJCOPY = shutil.which("x86_64-w64-mingw32-objcopy")
FIRST = b"first line\r\n"
RECORD = b"rule R\r\nincoming\r\nFrom\r\ncontains\r\nvalue\r\nand\r\nSubject\r\ncontains\r\nhello\r\n"
FILTERS = FIRST + RECORD
COPIED = b"        1 Datei(en) kopiert\r\n"
REFUSED = b"\r\nFalscher Dateiname oder Dateinummer in Zeile Keine Zeilennummer in Modul RULEPORT"
# A file name that best fit would turn into '" & echo INJECTED> pwned.txt & rem "'.
INJECTING = ["f.pce\uff02", "\uff06", "echo", "INJECTED\uff1e", "pwned.txt", "\uff06", "rem", "\uff02"]


class NamesTest(wr.Case):

    @classmethod
    def setUpClass(cls):
        env = wr.wine_environment()
        cls.prefix = env["WINEPREFIX"]
        cls.table = None

    def linux_table(self):
        """The tables the normal build makes of FILTERS."""
        if NamesTest.table is None:
            work = self.scratch()
            wr.put(work, "filters.pce", FILTERS)
            run = wr.run_linux(work, ["filters.pce"])
            self.assertEqual(run.status, 0, run.screen)
            NamesTest.table = run.outputs()
        return NamesTest.table

    def assertConverted(self, run, copied_by_own_interpreter=True):
        self.assertEqual(run.status, 0, run.screen + run.errors)
        self.assertEqual(run.outputs(), self.linux_table())
        if copied_by_own_interpreter:
            self.assertIn(COPIED, run.screen)

    def assertRefused(self, run, directory, names):
        self.assertEqual(run.status, 1, run.screen + run.errors)
        self.assertIn(REFUSED, run.screen)
        self.assertEqual(sorted(os.listdir(directory)), sorted(names))

    def device(self, link, target):
        """Makes the prefix's dosdevices/link point at target, for this test."""
        path = os.path.join(self.prefix, "dosdevices", link)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if os.path.lexists(path):
            os.remove(path)
        os.symlink(target, path)
        self.addCleanup(os.remove, path)

    def in_cmd(self, directory, line, comspec=None, files=None):
        """Runs line in wine's cmd.exe from directory; COMSPEC in capitals
        is set first where given (the environment already holds ComSpec).
        The run's files are those of files (a host directory), else of
        directory."""
        if comspec is not None:
            line = "set ComSpec=&& set COMSPEC=%s&& %s" % (comspec, line)
        done = subprocess.run([wr.wine.EXEC, "cmd.exe", "/c", line], cwd=directory,
                              env=wr.wine_environment(), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        return wr.Run(files or directory, done)

    def without_manifest(self):
        """ruleport.exe and its interpreter as a system that does not honour
        the manifest runs them."""
        if OBJCOPY is None:
            self.skipTest("x86_64-w64-mingw32-objcopy is not installed")
        folder = self.scratch()
        for name in ("ruleport.exe", "ruleport-shell.exe"):
            subprocess.run([OBJCOPY, "--remove-section=.rsrc", os.path.join(wr.BUILD, name),
                            os.path.join(folder, name)], check=True)
        return os.path.join(folder, "ruleport.exe")

    def test_without_comspec_a_planted_command_com_is_never_run(self):
        # A data drive whose root holds a COMMAND.COM (wine's cmd.exe, which
        # copies without a word) that someone else put there.
        drive = self.scratch()
        shutil.copy(os.path.join(self.prefix, "drive_c", "windows", "system32", "cmd.exe"),
                    os.path.join(drive, "COMMAND.COM"))
        wr.put(drive, "FILTERS.PCE", FILTERS)
        self.device("d:", drive)
        work = os.path.join(drive, "WORK")
        program = wr.windows_path(wr.PROGRAM)

        def tables_there():
            # Wine answers the open of a missing file on an added drive with
            # "path not found"; tables that exist already are replaced whole.
            shutil.rmtree(work, ignore_errors=True)
            wr.put(work, "RULEPORT.OUT", b"old")
            wr.put(work, "RULEPORT.CSV", b"old")

        tables_there()
        run = self.in_cmd(work, "D: && cd \\WORK && %s ..\\FILTERS.PCE" % program)
        self.assertConverted(run)
        # Named by COMSPEC, it is run as named.
        tables_there()
        run = self.in_cmd(work, "D: && cd \\WORK && %s ..\\FILTERS.PCE" % program,
                          comspec="D:\\COMMAND.COM")
        self.assertConverted(run, copied_by_own_interpreter=False)
        self.assertNotIn(COPIED, run.screen)

    def test_a_name_comes_through_as_typed_or_is_refused(self):
        # With COMSPEC naming cmd.exe, best fit would run the echo.
        stripped = self.without_manifest()
        literal = " ".join(INJECTING)
        for name in ("\u03a9mega.pce", "\u0410\u043d\u043d\u0430.pce", "\u65e5\u672c.pce", literal):
            with self.subTest(name):
                for program, honoured in ((wr.PROGRAM, True), (stripped, False)):
                    for present in (False, True):
                        work = self.scratch()
                        if present:
                            wr.put(work, name, FILTERS)
                        args = INJECTING if name == literal else [name]
                        line = "%s %s" % (wr.windows_path(program), " ".join(args))
                        run = self.in_cmd(work, line, comspec=wr.WINE_CMD)
                        self.assertFalse(os.path.exists(os.path.join(work, "PWNED.TXT")), run.screen)
                        self.assertFalse(os.path.exists(os.path.join(work, "pwned.txt")), run.screen)
                        if not honoured:
                            self.assertRefused(run, work, [name] if present else [])
                        elif present:
                            self.assertConverted(run, copied_by_own_interpreter=False)
                        else:
                            self.assertEqual(run.status, 1, run.screen)
                            self.assertEqual(os.listdir(work), [])
                # The project's own interpreter takes the literal name too.
                work = self.scratch()
                wr.put(work, name, FILTERS)
                self.assertConverted(wr.run_windows(work, INJECTING if name == literal else [name]))

    def test_current_directories_in_any_script_and_of_any_length(self):
        base = self.scratch()
        wr.put(base, "filters.pce", FILTERS)
        source = wr.windows_path(os.path.join(base, "filters.pce"))
        cyrillic = os.path.join(base, "\u0410\u043d\u043d\u0430")
        # 258 characters: wine starts no process in a longer one.
        long = os.path.join(base, "d" * 150, "e" * (258 - len(wr.windows_path(base)) - 152))
        for directory in (cyrillic, long):
            with self.subTest(len(wr.windows_path(directory))):
                os.makedirs(directory)
                self.assertConverted(wr.run_windows(directory, [source]))
        self.assertEqual(len(wr.windows_path(long)), 258)
        # Without the manifest a Cyrillic directory cannot be named in bytes.
        stripped = self.without_manifest()
        other = os.path.join(base, "\u0411\u043e\u0440\u0438\u0441")
        os.mkdir(other)
        self.assertRefused(wr.run_windows(other, [source], program=stripped), other, [])

    def test_a_network_share_as_the_current_directory_is_its_own_drive(self):
        # \\SRV\SHARE\SUB as the current directory, as cmd.exe's "cd /d"
        # makes it under wine.
        base = self.scratch()
        share = self.scratch()
        os.mkdir(os.path.join(share, "sub"))
        wr.put(share, "filters.pce", FILTERS)
        self.device(os.path.join("unc", "srv", "share"), share)
        run = self.in_cmd(base, "cd /d \\\\srv\\share\\sub && %s ..\\filters.pce" % wr.windows_path(wr.PROGRAM),
                          files=os.path.join(share, "sub"))
        self.assertConverted(run)

    def test_slash_question_mark_alone_asks_for_the_usage_text(self):
        # No Windows file name can hold '?'. Anything else is a run's name.
        work = self.scratch()
        usage = wr.run_windows(work, ["--help"])
        self.assertEqual(usage.status, 0, usage.errors)
        self.assertTrue(usage.screen.startswith(b"Usage: ruleport FILTER-FILE"), usage.screen)
        run = wr.run_windows(work, ["/?"])
        self.assertEqual((run.status, run.screen, run.errors), (0, usage.screen, b""))
        for args in (["/?", "x"], ["/?\uff1f"], ["\uff0f?"]):
            with self.subTest(args):
                run = wr.run_windows(work, args)
                self.assertEqual(run.status, 1, run.screen)
                self.assertIn(b"RULEPORT - Exporting", run.screen)
        self.assertEqual(os.listdir(work), [])

    def test_an_install_folder_named_in_any_script(self):
        folder = os.path.join(self.scratch(), "\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b")
        os.mkdir(folder)
        for name in ("ruleport.exe", "ruleport-shell.exe"):
            shutil.copy(os.path.join(wr.BUILD, name), folder)
        work = self.scratch()
        wr.put(work, "filters.pce", FILTERS)
        self.assertConverted(wr.run_windows(work, ["filters.pce"], program=os.path.join(folder, "ruleport.exe")))


if __name__ == "__main__":
    wr.require(wr.PROGRAM, wr.LINUX_PROGRAM)
    unittest.main()
