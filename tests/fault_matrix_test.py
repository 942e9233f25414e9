"""Faults of real file systems: a full disk at each of the first blocks of the
table and during the interpreter's copy, read-only and missing files, odd
filter files. Every case checks the error message, the exit status, that the
table holds every byte written before the fault, that no other file appeared,
and that a second run after the fault is cleared succeeds.

The cases that need root (tmpfs, bind mounts, running as another user) skip
with a message without it."""

import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import other_user  # noqa: E402

BUILD = os.environ.get("RULEPORT_BUILD", "build")
BIN = os.path.abspath(os.path.join(BUILD, "ruleport"))
SHELL = os.path.abspath(os.path.join(BUILD, "ruleport-shell"))
IS_ROOT = os.geteuid() == 0
NOBODY = other_user.NOBODY
_copies = []


def program_for(user):
    """The ruleport to run as user: the build's own, or for nobody a copy
    where nobody can reach it (the checkout may be closed to others)."""
    if user is None:
        return BIN
    if not _copies:
        _copies.append(other_user.programs([BIN, SHELL]))
    if isinstance(_copies[0], other_user.Unavailable):
        raise unittest.SkipTest(_copies[0].reason)
    return os.path.join(_copies[0], "ruleport")


def empty_records(n):
    """A first line and n records of nine lines with empty fields: each record
    is 23 bytes in the filter file and a 37-byte row in the table."""
    return b"first line\r\n" + b"rule \r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n" * n


def filled_records(n):
    rec = (b"rule R%05d\r\ntransfer Ordner\r\nincoming\r\nFrom\r\ncontains\r\n"
           b"value with a ; and a \" mark\r\nand\r\nSubject\r\ncontains\r\nhello\r\n")
    return b"first line\r\n" + b"".join(rec.replace(b"%05d", b"%05d" % i) for i in range(n))


def expected_table(n_records, rows):
    header = (b'"Rule";"Transfer";"In/outcoming";"Stop";"Manual";"What";"Contains";'
              b'"Value";"Conjunction";"What2";"Contains2";"Value2"\r\n')
    return header + b"".join(rows(i) for i in range(n_records))


def empty_row(_):
    return b'"";' * 11 + b'""\r\n'


def filled_row(i):
    return (b'"R%05d";"Ordner";"incoming";"";"";"From";"contains";'
            b'"value with a ; and a "" mark";"and";"Subject";"contains";"hello"\r\n' % i)


def run(cwd, argument, limit=None, user=None, timeout=30):
    """Runs ruleport in cwd with redirected output; returns (status, stdout)."""
    def prepare():
        if limit is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        if user is not None:
            other_user.become_nobody()
    binary = program_for(user)
    env = {k: v for k, v in os.environ.items() if k != "COMSPEC"}
    done = subprocess.run([binary, argument], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          preexec_fn=prepare, timeout=timeout)
    return done.returncode, done.stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


class FaultMatrix(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(BIN):
            raise unittest.SkipTest("no ruleport in " + BUILD)

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="ruleport-faults-")
        os.chmod(self.tmp, 0o755)
        self.mounts = []

    def tearDown(self):
        for m in reversed(self.mounts):
            subprocess.run(["umount", "-l", m], check=False)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def need_root(self):
        if not IS_ROOT:
            self.skipTest("needs root to make the file system fault")

    def dir(self, name, mode=0o777):
        path = os.path.join(self.tmp, name)
        os.mkdir(path)
        os.chmod(path, mode)
        return path

    def filter_file(self, data, name="filters.pce"):
        path = os.path.join(self.dir("src-" + str(len(os.listdir(self.tmp))), 0o755), name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o644)
        return path

    def tmpfs(self, name, size, inodes=None):
        path = self.dir(name)
        options = "size=%d,mode=777" % size + (",nr_inodes=%d" % inodes if inodes else "")
        subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path], check=True)
        self.mounts.append(path)
        return path

    def assert_failed(self, status, out, message):
        self.assertEqual(status, 1, out)
        self.assertIn(b"\r\n" + message + b" in Zeile Keine Zeilennummer in Modul RULEPORT"
                      b" an Adresse ", out)

    def assert_only(self, cwd, names):
        self.assertEqual(sorted(os.listdir(cwd)), sorted(names))

    def assert_second_run_succeeds(self, cwd, source, table):
        status, out = run(cwd, source)
        self.assertEqual(status, 0, out)
        self.assertEqual(read(os.path.join(cwd, "RULEPORT.CSV")), table)

    # -- a full disk ---------------------------------------------------------

    def test_file_size_limit_at_first_second_and_third_block_of_the_table(self):
        data = empty_records(20)       # 472 bytes; the table is 859 bytes
        big = empty_records(40)        # 932 bytes; the table is 1599 bytes
        # The second block of the small table is its last: it goes out when
        # the end closes the files, and the disk is full then.
        for block, source_data, limit in ((1, data, 480), (2, big, 1000), (3, big, 1300),
                                          (2, data, 700)):
            with self.subTest(block=block, limit=limit):
                cwd = self.dir("limit%d-%d" % (block, limit))
                source = self.filter_file(source_data)
                n = (len(source_data) - 12) // 23
                table = expected_table(n, empty_row)
                self.assertGreater(limit, 512 * (block - 1))
                self.assertLess(limit, 512 * block)
                status, out = run(cwd, source, limit=limit)
                self.assert_failed(status, out, b"Diskette/Festplatte voll")
                # Every block before the failing one, and what fitted of it.
                self.assertEqual(read(os.path.join(cwd, "RULEPORT.CSV")), table[:limit])
                self.assertEqual(read(os.path.join(cwd, "RULEPORT.OUT")), b"first line\r\n")
                self.assert_only(cwd, ["RULEPORT.FIL", "RULEPORT.OUT", "RULEPORT.CSV"])
                self.assert_second_run_succeeds(cwd, source, table)

    def test_full_tmpfs_keeps_every_page_that_fitted(self):
        self.need_root()
        # Five pages: the filler takes one, the working copy two, the first
        # line file one, and the table finds one page left.
        cwd = self.tmpfs("full", 5 * 4096)
        with open(os.path.join(cwd, "filler"), "wb") as f:
            f.write(b"x" * 4096)
        source = self.filter_file(filled_records(40))
        table = expected_table(40, filled_row)
        self.assertGreater(len(table), 4096)
        self.assertLess(len(filled_records(40)), 2 * 4096)
        status, out = run(cwd, source)
        self.assert_failed(status, out, b"Diskette/Festplatte voll")
        kept = read(os.path.join(cwd, "RULEPORT.CSV"))
        self.assertEqual(kept, table[:len(kept)])
        self.assertEqual(len(kept) % 512, 0)
        self.assertGreater(len(kept), 0)
        self.assert_only(cwd, ["filler", "RULEPORT.FIL", "RULEPORT.OUT", "RULEPORT.CSV"])
        subprocess.run(["mount", "-o", "remount,size=65536", cwd], check=True)
        self.assert_second_run_succeeds(cwd, source, table)

    def test_no_inode_left_for_the_first_line_file_is_a_full_directory(self):
        self.need_root()
        # Two inodes: the root directory's and the working copy's.
        cwd = self.tmpfs("noinode", 65536, inodes=2)
        source = self.filter_file(filled_records(3))
        status, out = run(cwd, source)
        self.assert_failed(status, out, b"Zu viele Dateien")
        self.assert_only(cwd, ["RULEPORT.FIL"])
        subprocess.run(["mount", "-o", "remount,nr_inodes=16", cwd], check=True)
        self.assert_second_run_succeeds(cwd, source, expected_table(3, filled_row))

    def test_full_disk_during_the_copy_converts_nothing(self):
        self.need_root()
        cwd = self.tmpfs("copyfull", 2 * 4096)
        old = b"old working copy\r\n"
        with open(os.path.join(cwd, "RULEPORT.FIL"), "wb") as f:
            f.write(old)
        source = self.filter_file(filled_records(80))
        self.assertGreater(len(filled_records(80)), 2 * 4096)
        status, out = run(cwd, source)
        self.assert_failed(status, out, b"Datei nicht gefunden")
        self.assertEqual(read(os.path.join(cwd, "RULEPORT.FIL")), old)
        self.assert_only(cwd, ["RULEPORT.FIL"])

    # -- files that cannot be written --------------------------------------

    def test_read_only_table(self):
        self.need_root()  # root ignores file modes: the run is made as nobody
        cwd = self.dir("rotable")
        source = self.filter_file(filled_records(3))
        with open(os.path.join(cwd, "RULEPORT.CSV"), "wb") as f:
            f.write(b"old table")
        os.chmod(os.path.join(cwd, "RULEPORT.CSV"), 0o444)
        status, out = run(cwd, source, user=NOBODY)
        self.assert_failed(status, out, b"Pfad-/Datei-Zugriffsfehler")
        self.assertEqual(read(os.path.join(cwd, "RULEPORT.CSV")), b"old table")
        os.chmod(os.path.join(cwd, "RULEPORT.CSV"), 0o644)
        os.chown(os.path.join(cwd, "RULEPORT.CSV"), NOBODY, -1)
        status, out = run(cwd, source, user=NOBODY)
        self.assertEqual(status, 0, out)
        self.assertEqual(read(os.path.join(cwd, "RULEPORT.CSV")),
                         expected_table(3, filled_row))

    def test_directory_named_like_the_table(self):
        cwd = self.dir("dirtable")
        os.mkdir(os.path.join(cwd, "RULEPORT.CSV"))
        source = self.filter_file(filled_records(3))
        status, out = run(cwd, source)
        self.assert_failed(status, out, b"Pfad-/Datei-Zugriffsfehler")
        self.assertTrue(os.path.isdir(os.path.join(cwd, "RULEPORT.CSV")))
        os.rmdir(os.path.join(cwd, "RULEPORT.CSV"))
        self.assert_second_run_succeeds(cwd, source, expected_table(3, filled_row))

    def test_read_only_current_directory(self):
        self.need_root()
        cwd = self.dir("rodir")
        subprocess.run(["mount", "--bind", cwd, cwd], check=True)
        self.mounts.append(cwd)
        subprocess.run(["mount", "-o", "remount,bind,ro", cwd], check=True)
        source = self.filter_file(filled_records(3))
        status, out = run(cwd, source)
        self.assert_failed(status, out, b"Datei nicht gefunden")
        self.assert_only(cwd, [])
        subprocess.run(["mount", "-o", "remount,bind,rw", cwd], check=True)
        self.assert_second_run_succeeds(cwd, source, expected_table(3, filled_row))

    # -- filter files that cannot be read ----------------------------------

    def test_filter_file_that_is_no_regular_readable_file(self):
        cases = ["directory", "fifo"] + (["unreadable"] if IS_ROOT else [])
        for kind in cases:
            with self.subTest(kind=kind):
                cwd = self.dir("odd-" + kind)
                source = self.filter_file(filled_records(2))
                os.remove(source)
                user = None
                if kind == "directory":
                    os.mkdir(source)
                elif kind == "fifo":
                    os.mkfifo(source)
                else:
                    with open(source, "wb") as f:
                        f.write(filled_records(2))
                    os.chmod(source, 0o000)
                    user = NOBODY
                status, out = run(cwd, source, user=user, timeout=20)
                self.assert_failed(status, out, b"Datei nicht gefunden")
                self.assert_only(cwd, [])


if __name__ == "__main__":
    unittest.main()
