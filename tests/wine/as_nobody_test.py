#!/usr/bin/env python3
"""The Windows side's cases that need a read-only file to hold: wine run by
root opens one for writing anyway, so, as root, these run as nobody in a
wine prefix of nobody's own."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_runs as wr  # noqa: E402

sys.path.insert(0, wr.TESTS)
import other_user  # noqa: E402
import wine  # noqa: E402

CASES = "FilesContract/Windows.ReadOnlyFileRefusesWriting"


def as_nobody(args, env, timeout):
    return subprocess.run(args, env=env, cwd="/", preexec_fn=other_user.become_nobody,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout)


class AsNobodyTest(unittest.TestCase):

    def setUp(self):
        if not wr.IS_ROOT:
            self.skipTest("needs root to run as nobody")
        # The wrapper too: the checkout may be closed to nobody.
        self.folder = other_user.programs([os.path.join(wr.BUILD, "platform_tests.exe"),
                                           wine.EXEC])
        if isinstance(self.folder, other_user.Unavailable):
            self.skipTest(self.folder.reason)
        home = tempfile.mkdtemp(prefix="rp-wine-nobody-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        os.chmod(home, 0o755)
        os.chown(home, other_user.NOBODY, other_user.NOBODY)
        prefix = os.path.join(home, "prefix")
        self.env = wine.environment(prefix, {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                                             "HOME": home})
        os.makedirs(prefix)
        os.chown(prefix, other_user.NOBODY, other_user.NOBODY)
        # As wine.up() does it, with nobody's ids: the three streams on the
        # null device, the server first.
        self.addCleanup(lambda: as_nobody([wine.server(), "-k"], self.env, 60))
        for args, timeout in (([wine.server(), "-p"], 60), ([wine.WINE, "wineboot", "--init"], 240)):
            subprocess.run(args, env=self.env, cwd="/", preexec_fn=other_user.become_nobody,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=timeout, check=True)

    def test_a_read_only_file_refuses_writing(self):
        done = as_nobody([os.path.join(self.folder, os.path.basename(wine.EXEC)),
                          os.path.join(self.folder, "platform_tests.exe"),
                          "--gtest_filter=" + CASES], self.env, 300)
        out = done.stdout.decode(errors="replace")
        self.assertEqual(done.returncode, 0, out)
        self.assertIn("[  PASSED  ] 1 test.", out)
        self.assertNotIn("SKIPPED", out)


if __name__ == "__main__":
    wr.require(os.path.join(wr.BUILD, "platform_tests.exe"))
    unittest.main()
