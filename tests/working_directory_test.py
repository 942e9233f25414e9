"""The working directory of a run, on real directories: the program's own
files land where its working copy was made, whatever twins or unlistable
parents lie on the way, and one run at a time holds a directory.

The runs have standard input from /dev/null, output to a pipe and no
controlling terminal, and use the project's own interpreter unless said.
"""

import contextlib
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import filters  # noqa: E402
import other_user  # noqa: E402
import runs  # noqa: E402
from runs import BANNER, PROGRAM  # noqa: E402

NOBODY = other_user.NOBODY
ONE_RULE = filters.FIRST_LINE + b"\r\n" + filters.record(0)
ONE_ROW = filters.HEADER + b";".join(b'"%s"' % f for f in filters.expected_row(0)) + b"\r\n"


def run(cwd, argument, user=None, env=None):
    """Runs ruleport in cwd; returns (status, standard output)."""
    program = PROGRAM
    if user is not None:
        # The checkout may be closed to that user: a copy where it can reach.
        folder = other_user.programs([PROGRAM, runs.SHELL])
        if isinstance(folder, other_user.Unavailable):
            raise unittest.SkipTest(folder.reason)
        program = os.path.join(folder, "ruleport")

    def become_user():
        if user is not None:
            other_user.become_nobody()
    done = subprocess.run([program, argument], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          preexec_fn=become_user, start_new_session=True, timeout=30)
    return done.returncode, done.stdout


class OwnFilesTest(runs.Case):
    def put(self, path, data):
        with open(path, "wb") as f:
            f.write(data)

    def assert_converted_here(self, cwd, status, out):
        self.assertEqual(status, 0, out)
        self.assertTrue(out.endswith(b"*\r\n1 rules.\r\n"), out)
        self.assertEqual(self.read(cwd, "RULEPORT.FIL"), ONE_RULE)
        self.assertEqual(self.read(cwd, "RULEPORT.CSV"), ONE_ROW)
        self.assertEqual(self.read(cwd, "RULEPORT.OUT"), filters.FIRST_LINE + b"\r\n")

    def test_a_case_twin_of_the_working_directory_is_left_alone(self):
        # t/Work is where the run is; t/WORK, spelt as the upper-case full
        # name, holds a stale working copy and table from another run.
        top = self.scratch()
        cwd = os.path.join(top, "t", "Work")
        twin = os.path.join(top, "t", "WORK")
        os.makedirs(cwd)
        os.makedirs(twin)
        stale = {"RULEPORT.FIL": filters.FIRST_LINE + b"\r\n", "RULEPORT.CSV": b"old table"}
        for name, data in stale.items():
            self.put(os.path.join(twin, name), data)
        self.put(os.path.join(cwd, "filters.pce"), ONE_RULE)
        status, out = run(cwd, "filters.pce")
        self.assert_converted_here(cwd, status, out)
        self.assertEqual(sorted(os.listdir(twin)), sorted(stale))
        for name, data in stale.items():
            self.assertEqual(self.read(twin, name), data)

    def test_a_working_directory_whose_name_holds_dos_syntax(self):
        # t/x, t/x/y and t/C: (where the run is not) hold a stale working
        # copy and table that a search of the DOS spelling of the working
        # directory would find.
        for here in ("x\\y", "C:", "a*b", "x\\"):
            with self.subTest(here=here):
                top = self.scratch()
                stale = {"RULEPORT.FIL": filters.FIRST_LINE + b"\r\n", "RULEPORT.CSV": b"old"}
                others = [f for f in ("x", os.path.join("x", "y"), "C:") if f != here]
                for folder in others:
                    os.makedirs(os.path.join(top, "t", folder))
                    for name, data in stale.items():
                        self.put(os.path.join(top, "t", folder, name), data)
                cwd = os.path.join(top, "t", here)
                os.makedirs(cwd, exist_ok=True)
                self.put(os.path.join(cwd, "filters.pce"), ONE_RULE)
                status, out = run(cwd, "filters.pce")
                self.assert_converted_here(cwd, status, out)
                for folder in others:
                    for name, data in stale.items():
                        self.assertEqual(self.read(os.path.join(top, "t", folder), name), data)

    def test_a_working_directory_longer_than_the_host_path_limit(self):
        top = self.scratch()
        chain = ["d" * 200] * (os.pathconf(top, "PC_PATH_MAX") // 200 + 2)
        fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
        parent = None
        for name in chain:
            os.mkdir(name, dir_fd=fd)
            inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            if parent is not None:
                os.close(parent)
            parent, fd = fd, inner
        self.addCleanup(os.close, fd)
        self.addCleanup(os.close, parent)

        def write(name, folder):
            with open(name, "wb", opener=lambda n, flags: os.open(n, flags, 0o644, dir_fd=folder)) as f:
                f.write(ONE_RULE)

        def read(name):
            with open(name, "rb", opener=lambda n, flags: os.open(n, flags, dir_fd=fd)) as f:
                return f.read()

        def enter():
            os.chdir(top)
            for name in chain:
                os.chdir(name)
        write("filters.pce", fd)
        write("up.pce", parent)
        # (argument): a file here, and one in the parent, reached by "..".
        for argument in ["filters.pce", "..\\UP.PCE", "../up.pce"]:
            with self.subTest(argument):
                for name in ["RULEPORT.CSV", "RULEPORT.OUT"]:
                    with contextlib.suppress(FileNotFoundError):
                        os.unlink(name, dir_fd=fd)
                done = subprocess.run([PROGRAM, argument], stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      preexec_fn=enter, start_new_session=True, timeout=30)
                self.assertEqual(done.returncode, 0, done.stdout)
                self.assertTrue(done.stdout.endswith(b"*\r\n1 rules.\r\n"), done.stdout)
                self.assertEqual(read("RULEPORT.CSV"), ONE_ROW)
                self.assertEqual(read("RULEPORT.OUT"), filters.FIRST_LINE + b"\r\n")

    def test_a_parent_that_can_be_entered_but_not_listed(self):
        # As a user whom the file modes bind: nobody when the tests run as
        # root. The parent's entries cannot be listed, so no case-insensitive
        # match can be made there.
        top = self.scratch()
        os.chmod(top, 0o755)
        parent = os.path.join(top, "p")
        cwd = os.path.join(parent, "Work")
        os.makedirs(cwd)
        self.put(os.path.join(cwd, "filters.pce"), ONE_RULE)
        user = None
        if os.geteuid() == 0:
            user = NOBODY
            os.chown(cwd, NOBODY, -1)
            os.chown(os.path.join(cwd, "filters.pce"), NOBODY, -1)
        os.chmod(parent, 0o711)
        self.addCleanup(os.chmod, parent, 0o755)
        status, out = run(cwd, "filters.pce", user=user)
        self.assert_converted_here(cwd, status, out)


class OneRunPerDirectoryTest(runs.Case):
    def test_a_second_run_in_a_held_directory_ends_at_once_and_touches_nothing(self):
        cwd = self.scratch()
        feed = filters.EndlessFilterFile(cwd)
        first = subprocess.Popen([PROGRAM, "filters.pce"], cwd=cwd,
                                 env=dict(os.environ, COMSPEC=runs.NO_COPY),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(first.kill)
        feed.open()
        self.addCleanup(feed.close)
        feed.flow()
        table = os.path.join(cwd, "RULEPORT.CSV")
        self.wait_until(lambda: runs.size(table) > 100000, "the first run writes rows")

        # The second run's interpreter would copy a filter file of its own
        # over the first run's working copy.
        with open(os.path.join(cwd, "other.pce"), "wb") as f:
            f.write(ONE_RULE)
        before = sorted(os.listdir(cwd))
        started = time.monotonic()
        status, out = run(cwd, "other.pce")
        self.assertLess(time.monotonic() - started, 5)
        self.assertEqual(status, 1, out)
        self.assertRegex(out, rb"\A\r\nZugriff nicht gestattet" + runs.LOCATION.encode() +
                         rb"\r\n\Z")
        self.assertEqual(sorted(os.listdir(cwd)), before)
        self.assertTrue(os.path.exists(os.path.join(cwd, "RULEPORT.FIL")))

        # The first run goes on, and ends with its own rows whole.
        size = runs.size(table)
        self.wait_until(lambda: runs.size(table) > size, "the first run goes on")
        feed.stop()
        feed.close()
        self.assertEqual(first.wait(timeout=30), 0)
        rows, cut = filters.parse_table(self.read(cwd, "RULEPORT.CSV"))
        self.assertEqual(cut, [])
        self.assertEqual(rows, [filters.expected_row(n) for n in range(feed.written)])

        # Once it has ended the directory is free.
        os.remove(os.path.join(cwd, "RULEPORT.FIL"))
        status, out = run(cwd, "other.pce")
        self.assertEqual(status, 0, out)
        self.assertEqual(self.read(cwd, "RULEPORT.CSV"), ONE_ROW)
        self.assertTrue(out.startswith(BANNER), out)

    def test_a_directory_that_can_be_entered_but_not_read_is_held_until_the_run_is_killed(self):
        # As a user whom the file modes bind (nobody when the tests run as
        # root), in a directory of mode 0311: no listing, no open for reading.
        if os.geteuid() != 0:
            self.skipTest("needs root to run as nobody in a directory of nobody's")
        folder = other_user.programs([PROGRAM, runs.SHELL])
        if isinstance(folder, other_user.Unavailable):
            self.skipTest(folder.reason)
        top = self.scratch()
        os.chmod(top, 0o755)
        cwd = os.path.join(top, "closed")
        os.mkdir(cwd)
        feed = filters.EndlessFilterFile(cwd)
        with open(os.path.join(cwd, "OTHER.PCE"), "wb") as f:
            f.write(ONE_RULE)
        for name in ("", "OTHER.PCE", "RULEPORT.FIL"):
            os.chown(os.path.join(cwd, name), NOBODY, -1)
        os.chmod(cwd, 0o311)
        if not runs.host_has("abstract_sockets"):
            # The directory lock needs a directory that can be read: the run
            # converts unheld, and says so.
            feed.close()
            os.remove(os.path.join(cwd, "RULEPORT.FIL"))
            done = subprocess.run([os.path.join(folder, "ruleport"), "OTHER.PCE"], cwd=cwd,
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  preexec_fn=other_user.become_nobody, timeout=30)
            self.assertEqual(done.returncode, 0, done.stdout)
            self.assertIn(b"the host offers no hold here", done.stderr)
            self.assertEqual(self.read(cwd, "RULEPORT.CSV"), ONE_ROW)
            return
        first = subprocess.Popen([os.path.join(folder, "ruleport"), "filters.pce"], cwd=cwd,
                                 env=dict(os.environ, COMSPEC=runs.NO_COPY),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, preexec_fn=other_user.become_nobody,
                                 start_new_session=True)
        self.addCleanup(first.kill)
        feed.open()  # the first run is past its start and waits for records
        self.addCleanup(feed.close)
        self.wait_until(lambda: os.path.exists(os.path.join(cwd, "RULEPORT.CSV")),
                        "the first run opens the table")
        before = sorted(os.listdir(cwd))

        status, out = run(cwd, "OTHER.PCE", user=NOBODY)
        self.assertEqual(status, 1, out)
        self.assertRegex(out, rb"\A\r\nZugriff nicht gestattet" + runs.LOCATION.encode() +
                         rb"\r\n\Z")
        self.assertEqual(sorted(os.listdir(cwd)), before)

        # Killed, the first run leaves nothing that keeps the next one out.
        first.kill()
        first.wait(timeout=30)
        feed.close()
        os.remove(os.path.join(cwd, "RULEPORT.FIL"))
        status, out = run(cwd, "OTHER.PCE", user=NOBODY)
        self.assertEqual(status, 0, out)
        self.assertEqual(self.read(cwd, "RULEPORT.CSV"), ONE_ROW)
        self.assertEqual(sorted(os.listdir(cwd)),
                         ["OTHER.PCE", "RULEPORT.CSV", "RULEPORT.FIL", "RULEPORT.OUT"])

    def test_a_lock_of_the_users_own_on_the_directory_leaves_the_run_alone(self):
        flock = shutil.which("flock")
        if flock is None:
            self.skipTest("no flock(1) on PATH (util-linux)")
        cwd = self.scratch()
        with open(os.path.join(cwd, "filters.pce"), "wb") as f:
            f.write(ONE_RULE)
        done = subprocess.run([flock, cwd, PROGRAM, "filters.pce"], cwd=cwd,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, start_new_session=True, timeout=30)
        if not runs.host_has("abstract_sockets"):
            # Held by the directory lock alone, the run meets the user's own.
            self.assertEqual(done.returncode, 1, done.stdout)
            self.assertRegex(done.stdout, rb"\A\r\nZugriff nicht gestattet" +
                             runs.LOCATION.encode() + rb"\r\n\Z")
            self.assertFalse(os.path.exists(os.path.join(cwd, "RULEPORT.CSV")))
            return
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(done.stderr, b"")
        self.assertEqual(self.read(cwd, "RULEPORT.CSV"), ONE_ROW)


if __name__ == "__main__":
    runs.require_program()
    unittest.main()
