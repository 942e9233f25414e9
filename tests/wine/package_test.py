#!/usr/bin/env python3
"""The Windows zip: made with cpack from the Windows build, unpacked into an
empty directory, where ruleport.exe converts with nothing else beside it;
its texts as Notepad reads them; and a Windows user's first steps, the
commands of README.txt run as written in wine's cmd.exe."""

import glob
import os
import shutil
import subprocess
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_runs as wr  # noqa: E402
import messages_documented_test as documented  # noqa: E402

CPACK = os.environ.get("RULEPORT_CPACK") or shutil.which("cpack") or "cpack"
OBJDUMP = shutil.which("x86_64-w64-mingw32-objdump")
FILES = ["LICENSE.txt", "MANUAL.txt", "README.txt", "filters.pce", "ruleport-shell.exe",
         "ruleport.exe"]
BOM = b"\xef\xbb\xbf"
# Where README.txt has the zip unpacked, as Windows names it and under the
# wine prefix's drive C:.
TOOLS = "C:\\Tools"
UNPACKED = TOOLS + "\\ruleport-1.0-windows-x86_64"


def indented_commands(readme, heading):
    """The command lines (indented by four blanks) of README.txt's section
    under heading."""
    section = readme.split("\r\n" + heading + "\r\n", 1)[1].split("\r\n\r\n\r\n", 1)[0]
    return [line[4:] for line in section.split("\r\n") if line.startswith("    ")]


class PackageTest(wr.Case):

    def unpacked(self, target=None):
        out = self.scratch()
        subprocess.run([CPACK, "-G", "ZIP", "--config", os.path.join(wr.BUILD, "CPackConfig.cmake"),
                        "-B", out], check=True, stdout=subprocess.DEVNULL)
        zips = [name for name in os.listdir(out) if name.endswith(".zip")]
        self.assertEqual(len(zips), 1, os.listdir(out))
        target = target or self.scratch()
        with zipfile.ZipFile(os.path.join(out, zips[0])) as archive:
            archive.extractall(target)
        (top,) = os.listdir(target)
        return os.path.join(target, top)

    def test_the_zip_holds_the_programs_the_sample_and_the_texts_with_cr_lf(self):
        directory = self.unpacked()
        self.assertEqual(sorted(os.listdir(directory)), FILES)
        texts = {}
        for name in ("README.txt", "MANUAL.txt", "LICENSE.txt"):
            with open(os.path.join(directory, name), "rb") as f:
                texts[name] = f.read()
            with self.subTest(name):
                self.assertGreater(len(texts[name]), 1000)
                self.assertEqual(texts[name].count(b"\n"), texts[name].count(b"\r\n"))
                self.assertNotIn(b"\x08", texts[name])  # no overstriking from the manual's set-up
        with open(wr.SAMPLE, "rb") as sample, open(os.path.join(directory, "filters.pce"), "rb") as f:
            self.assertEqual(f.read(), sample.read())
        self.assertTrue(texts["LICENSE.txt"].startswith(b"MIT License\r\n"))
        # UTF-8 with a byte order mark, which Notepad reads right on any
        # system: the umlauts of the messages stay.
        for name in ("README.txt", "MANUAL.txt"):
            with self.subTest(name):
                self.assertTrue(texts[name].startswith(BOM))
                text = texts[name][len(BOM):].decode("utf-8")
                self.assertIn("Unzul\u00e4ssiger Funktionsaufruf", text)
                self.assertIn("Au\u00dferhalb des Stapelbereichs", text)
                # Only the German letters and the copyright sign beyond ASCII:
                # no hyphen or quotation mark of the typesetter.
                self.assertLessEqual({c for c in text if ord(c) > 126},
                                     set("\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc\u00df\u00a9"))
        readme = texts["README.txt"][len(BOM):].decode("utf-8")
        self.assertTrue(readme.startswith("RULEPORT for Windows\r\n"), readme[:80])
        # For Windows users first: the build notes come after the guide.
        self.assertLess(readme.index("Try it on the sample"), readme.index("cmake -S"))
        for piece in documented.pieces("\r\n".join(documented.program_messages().values())) + \
                [text.strip() for text in documented.interpreter_messages().values()]:
            with self.subTest(message=piece):
                self.assertTrue(piece in readme.split("The rest of this file")[0],
                                "not in the guide's tables")
        manual = texts["MANUAL.txt"][len(BOM):].decode("utf-8")
        self.assertIn("ruleport-shell.exe", manual)
        for linux_only in ("/usr/libexec", "TERM", "/dev/lp0", "kill", "/usr/share"):
            with self.subTest(linux_only=linux_only):
                self.assertNotIn(linux_only, manual)

    def test_the_executables_are_stripped_and_carry_their_version_and_manifest(self):
        if OBJDUMP is None:
            self.skipTest("x86_64-w64-mingw32-objdump is not installed")
        directory = self.unpacked()
        for name in ("ruleport.exe", "ruleport-shell.exe"):
            with self.subTest(name):
                path = os.path.join(directory, name)
                headers = subprocess.run([OBJDUMP, "-h", path], check=True, capture_output=True).stdout
                self.assertNotIn(b".debug", headers)
                self.assertIn(b".rsrc", headers)
                table = subprocess.run([OBJDUMP, "-p", path], check=True, capture_output=True).stdout
                # Resource types 16 (the version) and 24 (the manifest), one each.
                self.assertRegex(table, rb"Entry: ID: 0x000010, ")
                self.assertRegex(table, rb"Entry: ID: 0x000018, ")
                with open(path, "rb") as f:
                    data = f.read()
                for text in ("RULEPORT contributors", "MIT licence", "ProductName", "1.0"):
                    self.assertIn(text.encode("utf-16-le"), data, text)
                for text in (b"<activeCodePage", b">UTF-8</activeCodePage>", b"<longPathAware",
                             b"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
                             b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"):  # Windows 10 and 11
                    self.assertIn(text, data, text)

    def test_ruleport_runs_from_the_unpacked_directory_alone(self):
        program = os.path.join(self.unpacked(), "ruleport.exe")
        with open(wr.SAMPLE, "rb") as f:
            sample = f.read()
        work = self.scratch()
        wr.put(work, "filters.pce", sample)
        run = wr.run_windows(work, ["filters.pce"], program=program)
        self.assertEqual(run.status, 0, run.screen)
        self.assertIn(b"        1 Datei(en) kopiert\r\n", run.screen)
        linux_work = self.scratch()
        wr.put(linux_work, "filters.pce", sample)
        self.assertEqual(run.outputs(), wr.run_linux(linux_work, ["filters.pce"]).outputs())

    def test_a_windows_users_first_steps_from_cmd_exe(self):
        """The zip unpacked alone into C:\\Tools, fresh, and README.txt's
        own lines for the sample run there as written, in cmd.exe. Then a
        filter file in a folder with a blank, output to a file as README.txt
        shows it, and with the blank before the > that it warns of."""
        drive_c = os.path.join(wr.wine_environment()["WINEPREFIX"], "drive_c")
        tools = os.path.join(drive_c, "Tools")
        shutil.rmtree(tools, ignore_errors=True)
        os.mkdir(tools)
        self.addCleanup(shutil.rmtree, tools, ignore_errors=True)
        directory = self.unpacked(tools)
        self.assertEqual(directory, os.path.join(tools, UNPACKED.split("\\")[-1]))
        with open(os.path.join(directory, "README.txt"), "rb") as f:
            readme = f.read()[len(BOM):].decode("utf-8")
        lines = indented_commands(readme, "Try it on the sample")
        self.assertEqual(len(lines), 4, lines)
        self.assertIn(UNPACKED + "\\ruleport.exe", lines[2])
        for old in glob.glob(os.path.join(drive_c, "users", "*", "ruleport try")):
            shutil.rmtree(old)
        run = wr.run_windows_batch(self.scratch(), [line.encode("ascii") for line in lines])
        self.assertEqual(run.status, 0, run.screen + run.errors)
        (tried,) = glob.glob(os.path.join(drive_c, "users", "*", "ruleport try"))
        self.addCleanup(shutil.rmtree, tried, ignore_errors=True)
        with open(wr.SAMPLE, "rb") as f:
            sample = f.read()
        linux_work = self.scratch()
        wr.put(linux_work, "filters.pce", sample)
        expected = wr.run_linux(linux_work, ["filters.pce"]).file("RULEPORT.CSV")
        with open(os.path.join(tried, "RULEPORT.CSV"), "rb") as f:
            self.assertEqual(f.read(), expected)
        self.assertIn(b"5 rules.\r\n", run.screen)
        self.assertTrue(run.screen.endswith(expected), run.screen[-200:])  # type RULEPORT.CSV

        program = UNPACKED + "\\ruleport.exe"
        cases = [
            ("as README.txt shows it", b'%s "%s">log.txt', 0),
            ("the redirection first", b'>log.txt %s "%s"', 0),
            ("a blank before the >", b'%s "%s" > log.txt', 1),
        ]
        for name, line, status in cases:
            with self.subTest(name):
                work = self.scratch()
                wr.put(work, os.path.join("My Filters", "f.pce"), sample)
                path = wr.windows_path(os.path.join(work, "My Filters", "f.pce")).encode()
                run = wr.run_windows_batch(work, [line % (program.encode(), path)])
                self.assertEqual(run.status, status, run.errors)
                log = run.file("log.txt")
                if status == 0:
                    self.assertTrue(log.endswith(b"5 rules.\r\n"), log[-100:])
                    self.assertEqual(run.file("RULEPORT.CSV"), expected)
                else:
                    self.assertIn(b"Syntaxfehler\r\n", log)
                    self.assertIn(b"\r\nDatei nicht gefunden in Zeile", log)
                    self.assertIsNone(run.file("RULEPORT.CSV"))


if __name__ == "__main__":
    wr.require(wr.PROGRAM, wr.LINUX_PROGRAM)
    unittest.main()
