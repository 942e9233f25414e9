#!/usr/bin/env python3
"""The Windows zip: made with cpack from the Windows build, unpacked into an
empty directory, where ruleport.exe converts with nothing else beside it."""

import os
import shutil
import subprocess
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_runs as wr  # noqa: E402

CPACK = os.environ.get("RULEPORT_CPACK") or shutil.which("cpack") or "cpack"
FILES = ["MANUAL.txt", "README.txt", "ruleport-shell.exe", "ruleport.exe"]


class PackageTest(wr.Case):

    def unpacked(self):
        out = self.scratch()
        subprocess.run([CPACK, "-G", "ZIP", "--config", os.path.join(wr.BUILD, "CPackConfig.cmake"),
                        "-B", out], check=True, stdout=subprocess.DEVNULL)
        zips = [name for name in os.listdir(out) if name.endswith(".zip")]
        self.assertEqual(len(zips), 1, os.listdir(out))
        target = self.scratch()
        with zipfile.ZipFile(os.path.join(out, zips[0])) as archive:
            archive.extractall(target)
        (top,) = os.listdir(target)
        return os.path.join(target, top)

    def test_the_zip_holds_the_two_programs_and_the_texts_with_cr_lf(self):
        directory = self.unpacked()
        self.assertEqual(sorted(os.listdir(directory)), FILES)
        for name in ("README.txt", "MANUAL.txt"):
            with open(os.path.join(directory, name), "rb") as f:
                text = f.read()
            with self.subTest(name):
                self.assertGreater(len(text), 1000)
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))
                self.assertNotIn(b"\x08", text)  # no overstriking left from the manual's set-up
        with open(os.path.join(directory, "README.txt"), "rb") as f:
            self.assertTrue(b"\r\n## Windows\r\n" in f.read(), "no Windows section")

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


if __name__ == "__main__":
    wr.require(wr.PROGRAM, wr.LINUX_PROGRAM)
    unittest.main()
