"""What stands at RULEPORT.OUT or RULEPORT.CSV before a run: only a regular
file is ever written. A FIFO, a socket, a device, a directory, or a link to
one, is refused at once (no open waits); in a sticky directory that others
may write, what another user planted there is refused too. Each refusal is
"Pfad-/Datei-Zugriffsfehler", exit status 1, and the thing refused is left
as it was.

The shared directory's cases run as two real users made for the test (one
who plants, one who runs); they need root and skip without it.
"""

import os
import re
import socket
import stat
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import filters  # noqa: E402
import other_user  # noqa: E402
import runs  # noqa: E402
from runs import PROGRAM, SHELL  # noqa: E402

ONE_RULE = filters.FIRST_LINE + b"\r\n" + filters.record(0)
ONE_ROW = filters.HEADER + b";".join(b'"%s"' % f for f in filters.expected_row(0)) + b"\r\n"
FIRST = filters.FIRST_LINE + b"\r\n"
REFUSED = re.compile(rb"\r\nPfad-/Datei-Zugriffsfehler" + runs.LOCATION.encode() + rb"\r\n\Z")
TARGET_TEXT = b"the user's own notes\n"


def run(cwd, program=PROGRAM, user=None):
    """Runs ruleport filters.pce in cwd, as user ((uid, gid)) when given;
    returns (status, standard output)."""
    done = subprocess.run([program, "filters.pce"], cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          preexec_fn=other_user.becoming(*user) if user else None,
                          start_new_session=True, timeout=20)
    return done.returncode, done.stdout


def write(path, data, mode=0o644, owner=None):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
    if owner:
        os.chown(path, *owner)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Checks(runs.Case):
    def assert_refused(self, status, out, cwd, refused):
        """The run ended with error 75 at the file refused; RULEPORT.OUT was
        written whole when it is the table that was refused."""
        self.assertEqual(status, 1, out)
        self.assertRegex(out, REFUSED)
        if refused == "RULEPORT.CSV":
            self.assertEqual(read(os.path.join(cwd, "RULEPORT.OUT")), FIRST)


class AnywhereTest(Checks):
    """In a directory of the user's own."""

    def plant(self, cwd, name, kind):
        """Puts kind at name in cwd; returns a check that it was left alone."""
        path = os.path.join(cwd, name)
        if kind == "fifo without a reader":  # an open for writing would wait
            os.mkfifo(path)
            return lambda: self.assertTrue(stat.S_ISFIFO(os.lstat(path).st_mode))
        if kind == "fifo" or kind == "link to a fifo":
            fifo = path if kind == "fifo" else os.path.join(cwd, "pipe")
            os.mkfifo(fifo)
            if kind != "fifo":
                os.symlink("pipe", path)
            # A reader that an open for writing would meet.
            reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            self.addCleanup(os.close, reader)

            def nothing_came():
                try:
                    self.assertEqual(os.read(reader, 100), b"")
                except BlockingIOError:
                    pass
            return nothing_came
        if kind == "socket":
            listener = socket.socket(socket.AF_UNIX)
            self.addCleanup(listener.close)
            listener.bind(path)
            return lambda: self.assertTrue(stat.S_ISSOCK(os.lstat(path).st_mode))
        if kind == "link to a device":
            os.symlink("/dev/null", path)
            return lambda: self.assertEqual(os.readlink(path), "/dev/null")
        if kind == "directory":
            os.mkdir(path)
            return lambda: self.assertEqual(os.listdir(path), [])
        if kind == "read-only file":
            write(path, b"kept", mode=0o444)
            return lambda: self.assertEqual(read(path), b"kept")
        raise ValueError(kind)

    def test_what_is_no_regular_file_is_refused_and_never_waited_on(self):
        kinds = ["fifo without a reader", "fifo", "link to a fifo", "socket", "link to a device", "directory",
                 "read-only file"]
        for name in ("RULEPORT.OUT", "RULEPORT.CSV"):
            for kind in kinds:
                with self.subTest(name=name, kind=kind):
                    cwd = self.scratch()
                    write(os.path.join(cwd, "filters.pce"), ONE_RULE)
                    left_alone = self.plant(cwd, name, kind)
                    status, out = run(cwd)
                    self.assert_refused(status, out, cwd, name)
                    left_alone()

    def test_a_link_of_the_users_own_to_a_regular_file_is_followed(self):
        cwd = self.scratch()
        write(os.path.join(cwd, "filters.pce"), ONE_RULE)
        write(os.path.join(cwd, "table.txt"), TARGET_TEXT)
        os.symlink("table.txt", os.path.join(cwd, "RULEPORT.CSV"))
        os.symlink("first.txt", os.path.join(cwd, "RULEPORT.OUT"))  # leads nowhere yet
        status, out = run(cwd)
        self.assertEqual(status, 0, out)
        self.assertEqual(read(os.path.join(cwd, "table.txt")), ONE_ROW)
        self.assertEqual(read(os.path.join(cwd, "first.txt")), FIRST)


class SharedStickyDirectoryTest(Checks):
    """A directory of mode 1777 owned by root, a user who plants entries and
    a user who runs the program there."""

    def setUp(self):
        users = [other_user.made_user(name) for name in ("rp-planter", "rp-runner")]
        for user in users:
            if isinstance(user, other_user.Unavailable):
                self.skipTest(user.reason)
        self.planter, self.runner = users
        folder = other_user.programs([PROGRAM, SHELL])
        if isinstance(folder, other_user.Unavailable):
            self.skipTest(folder.reason)
        self.program = os.path.join(folder, "ruleport")
        top = self.scratch()
        os.chmod(top, 0o755)
        self.shared = os.path.join(top, "shared")
        os.mkdir(self.shared)
        os.chmod(self.shared, 0o1777)
        # The runner's own files, which a planted link would lead to.
        self.home = os.path.join(top, "home")
        os.mkdir(self.home, 0o700)
        os.chown(self.home, *self.runner)
        self.notes = os.path.join(self.home, "notes.txt")
        write(self.notes, TARGET_TEXT, mode=0o600, owner=self.runner)
        write(os.path.join(self.shared, "filters.pce"), ONE_RULE, owner=self.runner)

    def plant(self, name, kind, owner):
        path = os.path.join(self.shared, name)
        if kind == "link":
            os.symlink(self.notes, path)
            os.lchown(path, *owner)
        elif kind == "fifo":
            os.mkfifo(path, 0o666)
            os.chown(path, *owner)
        elif kind == "file":
            write(path, b"planted", mode=0o666, owner=owner)
        return path

    def test_entries_that_another_user_planted_are_refused(self):
        for name in ("RULEPORT.OUT", "RULEPORT.CSV"):
            for kind in ("link", "fifo", "file"):
                with self.subTest(name=name, kind=kind):
                    for entry in ("RULEPORT.OUT", "RULEPORT.CSV", "RULEPORT.FIL"):
                        if os.path.lexists(os.path.join(self.shared, entry)):
                            os.remove(os.path.join(self.shared, entry))
                    path = self.plant(name, kind, self.planter)
                    status, out = run(self.shared, self.program, self.runner)
                    self.assert_refused(status, out, self.shared, name)
                    self.assertEqual(read(self.notes), TARGET_TEXT)
                    if kind == "file":
                        self.assertEqual(read(path), b"planted")

    def test_root_is_refused_a_planted_link_to_its_own_file(self):
        secret = os.path.join(self.scratch(), "secret.txt")
        write(secret, TARGET_TEXT, mode=0o600)
        os.symlink(secret, os.path.join(self.shared, "RULEPORT.CSV"))
        os.lchown(os.path.join(self.shared, "RULEPORT.CSV"), *self.planter)
        status, out = run(self.shared, self.program)
        self.assert_refused(status, out, self.shared, "RULEPORT.CSV")
        self.assertEqual(read(secret), TARGET_TEXT)

    def test_the_users_own_link_there_is_followed(self):
        self.plant("RULEPORT.CSV", "link", self.runner)
        status, out = run(self.shared, self.program, self.runner)
        self.assertEqual(status, 0, out)
        self.assertEqual(read(self.notes), ONE_ROW)
        self.assertEqual(read(os.path.join(self.shared, "RULEPORT.OUT")), FIRST)


if __name__ == "__main__":
    runs.require_program()
    unittest.main()
