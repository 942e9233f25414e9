"""The command interpreter ruleport-shell as a process: "/C" and one command
line, real files in a scratch directory."""

import os
import shutil
import pty
import resource
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import other_user  # noqa: E402
import runs  # noqa: E402

BUILD = os.environ.get("RULEPORT_BUILD", "build")
SHELL = os.path.abspath(os.path.join(BUILD, "ruleport-shell"))

COPIED = b"        1 Datei(en) kopiert\r\n"
PARAMETER_COUNT = b"Ung\x81ltige Anzahl Parameter\r\n"
SYNTAX_ERROR = b"Syntaxfehler\r\n"
UNKNOWN_COMMAND = b"Befehl oder Dateiname nicht gefunden\r\n"
SAME_FILE = b"Datei kann nicht auf sich selbst kopiert werden\r\n"
DISK_FULL = b"Nicht gen\x81gend Speicherplatz\r\n"


def not_found(name):
    return b"Datei nicht gefunden - " + name + b"\r\n"


def not_a_file(name):
    return b"Keine regul\x84re Datei - " + name + b"\r\n"


class ShellTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="ruleport-shell-")
        self.dir = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def put(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def get(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def listing(self):
        return sorted(os.listdir(self.dir))

    def run_shell(self, args, preexec_fn=None, timeout=30, shell=SHELL):
        """Runs the interpreter in the scratch directory; returns (status, stdout)."""
        done = subprocess.run([shell] + args, cwd=self.dir, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              preexec_fn=preexec_fn, timeout=timeout)
        return done.returncode, done.stdout

    def command(self, line, **kw):
        return self.run_shell(["/C", line.encode() if isinstance(line, str) else line], **kw)

    # The copy itself.

    def test_copy_is_byte_exact_for_all_byte_values(self):
        data = bytes(range(256)) * 4099  # more than one buffer or chunk of most copies
        self.put("source.bin", data)
        self.assertEqual(self.command("copy source.bin RULEPORT.FIL"), (0, COPIED))
        self.assertEqual(self.get("RULEPORT.FIL"), data)

    def test_copy_across_file_systems_is_byte_exact(self):
        # Where the kernel cannot copy between the two, the bytes go through a buffer.
        if not os.path.isdir("/dev/shm") or os.stat("/dev/shm").st_dev == os.stat(self.dir).st_dev:
            self.skipTest("no second file system at /dev/shm")
        data = bytes(range(256)) * (12 * 1024 + 1)  # several buffers and a piece
        with tempfile.NamedTemporaryFile(dir="/dev/shm") as source:
            source.write(data)
            source.flush()
            self.assertEqual(self.command("copy %s RULEPORT.FIL" % source.name), (0, COPIED))
        self.assertEqual(self.get("RULEPORT.FIL"), data)

    def test_copy_replaces_a_longer_destination_whole(self):
        self.put("new.txt", b"short")
        self.put("RULEPORT.FIL", b"a much longer old working copy\r\n" * 100)
        self.assertEqual(self.command("copy new.txt RULEPORT.FIL"), (0, COPIED))
        self.assertEqual(self.get("RULEPORT.FIL"), b"short")
        self.assertEqual(self.listing(), ["RULEPORT.FIL", "new.txt"])

    def test_empty_source_gives_empty_destination(self):
        self.put("empty", b"")
        self.put("dest", b"old")
        self.assertEqual(self.command("copy empty dest"), (0, COPIED))
        self.assertEqual(self.get("dest"), b"")

    def test_file_whose_size_the_kernel_does_not_know_is_copied_whole(self):
        with open("/proc/version", "rb") as f:
            expected = f.read()
        if os.stat("/proc/version").st_size != 0 or not expected:
            self.skipTest("/proc/version is not a file of unknown size here")
        self.assertEqual(self.command("copy /proc/version v"), (0, COPIED))
        self.assertEqual(self.get("v"), expected)

    def test_a_sparse_source_keeps_its_holes(self):
        size = 256 << 20
        pieces = {0: b"first line\r\n", 100 << 20: b"middle" * 1000, size - 5: b"end\r\n"}
        with open(self.path("sparse"), "wb") as f:
            for offset, data in pieces.items():
                f.seek(offset)
                f.write(data)
        allocated = os.stat(self.path("sparse")).st_blocks * 512
        if allocated >= 1 << 20:
            self.skipTest("this file system keeps no holes")
        self.assertEqual(self.command("copy sparse RULEPORT.FIL"), (0, COPIED))
        copy = os.stat(self.path("RULEPORT.FIL"))
        self.assertEqual(copy.st_size, size)
        # A host that cannot tell the holes (no SEEK_DATA) writes them out.
        if runs.host_has("seek_data"):
            self.assertLess(copy.st_blocks * 512, 4 * allocated + (1 << 20))
        with open(self.path("RULEPORT.FIL"), "rb") as f:
            for offset, data in pieces.items():
                f.seek(offset)
                self.assertEqual(f.read(len(data)), data)
            f.seek(1 << 20)
            self.assertEqual(f.read(1 << 16), bytes(1 << 16))

    def test_switch_and_command_word_in_any_case(self):
        self.put("a", b"x")
        for switch, line in [("/C", "copy a b"), ("/c", "COPY a c"), ("/C", "\t cOpY\ta  d \t")]:
            with self.subTest(line=line):
                self.assertEqual(self.run_shell([switch, line]), (0, COPIED))
        self.assertEqual([self.get(n) for n in "bcd"], [b"x", b"x", b"x"])

    def test_quoted_names_with_blanks(self):
        os.mkdir(self.path("my files"))
        self.put("my files/filter rules.pce", b"rules")
        status, out = self.command('copy "MY FILES\\FILTER RULES.PCE" "the copy"')
        self.assertEqual((status, out), (0, COPIED))
        self.assertEqual(self.get("the copy"), b"rules")

    def test_dos_names_are_found_case_insensitively(self):
        os.mkdir(self.path("mail"))
        self.put("mail/filters.pce", b"found")
        upper = "C:" + self.path("mail/filters.pce").upper().replace("/", "\\")
        self.assertEqual(self.command('copy "%s" RULEPORT.FIL' % upper), (0, COPIED))
        self.assertEqual(self.get("RULEPORT.FIL"), b"found")
        # The destination is found the same way and replaced, not doubled.
        self.put("rules.out", b"old")
        self.assertEqual(self.command("copy RULEPORT.FIL RULES.OUT"), (0, COPIED))
        self.assertEqual(self.get("rules.out"), b"found")
        self.assertNotIn("RULES.OUT", self.listing())

    def test_metacharacters_are_bytes_of_names(self):
        self.put("a&b|c>d<e%f%^g", b"odd name")
        self.put("*", b"star")
        status, out = self.command("copy a&b|c>d<e%f%^g x;y")
        self.assertEqual((status, out), (0, COPIED))
        self.assertEqual(self.get("x;y"), b"odd name")
        # A wildcard names only a file of that name.
        self.assertEqual(self.command("copy * star"), (0, COPIED))
        self.assertEqual(self.get("star"), b"star")
        self.assertEqual(self.command("copy ?* q"), (1, not_found(b"?*")))
        self.assertNotIn("q", self.listing())

    # Lines that copy nothing.

    def test_refused_lines_copy_nothing(self):
        cases = [
            ("extra operand", "copy a b c", PARAMETER_COUNT),
            ("one operand", "copy a", PARAMETER_COUNT),
            ("no operand", "copy", PARAMETER_COUNT),
            ("quote inside a name", 'copy a"b c', SYNTAX_ERROR),
            ("bytes after a closing quote", 'copy "a"b c', SYNTAX_ERROR),
            ("unclosed quote", 'copy "a b', SYNTAX_ERROR),
            # An argument with quotation marks inside, as the program encloses it.
            ("argument with one inner quote", 'copy "a" b" RULEPORT.FIL', SYNTAX_ERROR),
            ("argument naming two files", 'copy "a" "b" RULEPORT.FIL', PARAMETER_COUNT),
            ("argument ending in a quote", 'copy "a"" RULEPORT.FIL', SYNTAX_ERROR),
            ("argument beginning with a quote", 'copy ""a" RULEPORT.FIL', SYNTAX_ERROR),
            ("unknown command", "xcopy a b", UNKNOWN_COMMAND),
            ("command word glued to a name", "copy,a b", UNKNOWN_COMMAND),
        ]
        for what, line, message in cases:
            with self.subTest(what):
                self.put("a", b"source a")
                self.put("b", b"source b")
                self.put("c", b"old c")
                self.put("RULEPORT.FIL", b"old copy")
                before = self.listing()
                self.assertEqual(self.command(line), (1, message))
                self.assertEqual(self.listing(), before)
                self.assertEqual([self.get(n) for n in ["a", "b", "c", "RULEPORT.FIL"]],
                                 [b"source a", b"source b", b"old c", b"old copy"])

    def test_blank_line_is_no_command(self):
        for line in ["", "  \t "]:
            with self.subTest(line=line):
                self.assertEqual(self.command(line), (0, b""))

    def test_wrong_arguments_give_usage(self):
        for args in [[], ["/C"], ["/K", "copy a b"], ["/C", "copy", "a b"], ["copy a b"]]:
            with self.subTest(args=args):
                done = subprocess.run([SHELL] + args, cwd=self.dir, stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=30)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(done.stderr.count(b"\n"), 1)
                self.assertIn(b"/C", done.stderr)

    # Copies that fail.

    def test_missing_source_leaves_destination_unchanged(self):
        self.put("RULEPORT.FIL", b"earlier run")
        self.assertEqual(self.command("copy MISSING.PCE RULEPORT.FIL"),
                         (1, not_found(b"MISSING.PCE")))
        self.assertEqual(self.get("RULEPORT.FIL"), b"earlier run")
        self.assertEqual(self.command('copy "" RULEPORT.FIL'),
                         (1, b"Datei nicht gefunden\r\n"))
        self.assertEqual(self.get("RULEPORT.FIL"), b"earlier run")

    def test_missing_directories(self):
        self.put("a", b"x")
        self.assertEqual(self.command("copy NODIR\\A b"),
                         (1, b"Pfad nicht gefunden - NODIR\\A\r\n"))
        self.assertEqual(self.command("copy a NODIR\\B"),
                         (1, b"Pfad nicht gefunden - NODIR\\B\r\n"))
        self.assertEqual(self.command("copy D:a b"), (1, b"Ung\x81ltiges Laufwerk - D:a\r\n"))
        self.assertEqual(self.listing(), ["a"])

    def test_copy_onto_itself_fails_and_keeps_the_file(self):
        self.put("data.pce", b"keep me")
        os.link(self.path("data.pce"), self.path("hardlink"))
        os.symlink("data.pce", self.path("symlink"))
        for line in ["copy data.pce data.pce", "copy data.pce DATA.PCE",
                     "copy .\\data.pce C:%s" % self.path("data.pce").replace("/", "\\"),
                     "copy data.pce hardlink", "copy symlink data.pce"]:
            with self.subTest(line=line):
                self.assertEqual(self.command(line), (1, SAME_FILE))
                self.assertEqual(self.get("data.pce"), b"keep me")
                self.assertEqual(self.listing(), ["data.pce", "hardlink", "symlink"])

    def test_special_sources_fail_at_once(self):
        os.mkfifo(self.path("fifo"))  # no writer: reading it would wait for ever
        os.mkdir(self.path("folder"))
        self.put("RULEPORT.FIL", b"old")
        for name in [b"fifo", b"folder", b"/dev/null", b"/dev/zero"]:
            with self.subTest(name=name):
                self.assertEqual(self.command(b"copy " + name + b" RULEPORT.FIL", timeout=10),
                                 (1, not_a_file(name)))
                self.assertEqual(self.get("RULEPORT.FIL"), b"old")
        self.assertEqual(self.listing(), ["RULEPORT.FIL", "fifo", "folder"])

    def test_directory_destination_fails(self):
        self.put("a", b"x")
        os.mkdir(self.path("folder"))
        self.assertEqual(self.command("copy a FOLDER"), (1, not_a_file(b"FOLDER")))
        self.assertEqual(os.listdir(self.path("folder")), [])

    def test_full_disk_leaves_old_destination_and_no_temporary(self):
        self.put("big", os.urandom(1 << 20))
        self.put("RULEPORT.FIL", b"earlier run")

        # Writes past 64 KiB fail as on a full disk, instead of ending the
        # process, whether the caller ignores SIGXFSZ or leaves it at its
        # default (which would end the process with the temporary left).
        for disposition in (signal.SIG_IGN, signal.SIG_DFL):
            with self.subTest(sigxfsz=disposition):
                def small_disk():
                    signal.signal(signal.SIGXFSZ, disposition)
                    resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 16, 1 << 16))

                self.assertEqual(self.command("copy big RULEPORT.FIL", preexec_fn=small_disk),
                                 (1, DISK_FULL))
                self.assertEqual(self.get("RULEPORT.FIL"), b"earlier run")
                self.assertEqual(self.listing(), ["RULEPORT.FIL", "big"])

    def test_access_denied(self):
        # Root may read and write any file: as root, the interpreter runs as
        # nobody, from a copy that nobody can reach.
        options = {}
        if os.geteuid() == 0:
            folder = other_user.programs([SHELL])
            if isinstance(folder, other_user.Unavailable):
                self.skipTest(folder.reason)
            os.chmod(self.dir, 0o777)
            options = {"shell": os.path.join(folder, os.path.basename(SHELL)),
                       "preexec_fn": other_user.become_nobody}
        self.put("secret", b"x")
        os.chmod(self.path("secret"), 0)
        self.put("a", b"a")
        self.put("readonly", b"old")
        os.chmod(self.path("readonly"), 0o444)
        self.assertEqual(self.command("copy secret b", **options),
                         (1, b"Zugriff verweigert - secret\r\n"))
        self.assertEqual(self.command("copy a readonly", **options),
                         (1, b"Zugriff verweigert - readonly\r\n"))
        self.assertEqual(self.get("readonly"), b"old")
        self.assertEqual(self.listing(), ["a", "readonly", "secret"])

    def test_a_read_only_destination_is_refused_whoever_runs_it(self):
        # No write bit at all is the read-only attribute, which root too
        # may not copy over (root passes every permission check).
        self.put("a", b"a")
        self.put("readonly", b"old")
        os.chmod(self.path("readonly"), 0o444)
        self.assertEqual(self.command("copy a readonly"),
                         (1, b"Zugriff verweigert - readonly\r\n"))
        self.assertEqual(self.get("readonly"), b"old")
        self.assertEqual(self.listing(), ["a", "readonly"])

    # What the new file is.

    def test_new_file_mode_follows_umask_and_existing_mode_stays(self):
        self.put("a", b"x")
        os.chmod(self.path("a"), 0o755)
        for mask, expected in [(0o022, 0o644), (0o077, 0o600), (0o002, 0o664)]:
            with self.subTest(umask=oct(mask)):
                name = "new%o" % mask
                self.assertEqual(self.command("copy a " + name,
                                              preexec_fn=lambda m=mask: os.umask(m)),
                                 (0, COPIED))
                self.assertEqual(stat.S_IMODE(os.stat(self.path(name)).st_mode), expected)
        self.put("existing", b"old")
        os.chmod(self.path("existing"), 0o640)
        self.assertEqual(self.command("copy a existing", preexec_fn=lambda: os.umask(0o077)),
                         (0, COPIED))
        self.assertEqual(stat.S_IMODE(os.stat(self.path("existing")).st_mode), 0o640)

    def test_symbolic_link_destination_is_replaced_and_its_target_kept(self):
        # A link planted where the copy goes, to a file elsewhere or to
        # nothing: the link gives way to the copy and what it pointed to is
        # never written or made.
        elsewhere = tempfile.mkdtemp(prefix="rp-elsewhere-")
        self.addCleanup(shutil.rmtree, elsewhere, ignore_errors=True)
        target = os.path.join(elsewhere, "target")
        with open(target, "wb") as f:
            f.write(b"old")
        os.chmod(target, 0o600)
        self.put("a", b"new")
        cases = [("link", target), ("dangling", os.path.join(elsewhere, "no")),
                 ("to_source", "a")]  # the source itself: the copy is no copy onto itself
        for link, points_to in cases:
            with self.subTest(link):
                os.symlink(points_to, self.path(link))
                self.assertEqual(self.command("copy a " + link), (0, COPIED))
                self.assertFalse(os.path.islink(self.path(link)))
                self.assertEqual(self.get(link), b"new")
        self.assertEqual(sorted(os.listdir(elsewhere)), ["target"])
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"old")
        self.assertEqual(self.get("a"), b"new")
        self.assertEqual(self.listing(), ["a", "dangling", "link", "to_source"])

    def on_terminal(self, line):
        """Runs a command with standard output on a terminal; returns (status, bytes shown)."""
        try:
            controller, terminal = pty.openpty()
        except OSError as e:
            self.skipTest("no terminal to be had: %s" % e)
        try:
            done = subprocess.run([SHELL, "/C", line], cwd=self.dir, stdin=subprocess.DEVNULL,
                                  stdout=terminal, stderr=subprocess.DEVNULL, timeout=30)
            os.close(terminal)
            terminal = -1
            shown = b""
            while True:
                try:
                    piece = os.read(controller, 4096)
                except OSError:  # the terminal's other end is gone
                    break
                if not piece:
                    break
                shown += piece
        finally:
            if terminal >= 0:
                os.close(terminal)
            os.close(controller)
        return done.returncode, shown

    def test_terminal_shows_umlauts_and_controls_as_glyphs(self):
        status, shown = self.on_terminal("copy a b c")
        self.assertEqual(status, 1)
        self.assertIn("Ungültige Anzahl Parameter".encode(), shown)
        # A name that holds a terminal control is shown, never obeyed.
        status, shown = self.on_terminal("copy a\x1b[2J\x07 b")
        self.assertEqual(status, 1)
        self.assertIn("Datei nicht gefunden - a←[2J•".encode(), shown)
        self.assertNotIn(b"\x1b", shown)
        self.assertNotIn(b"\x07", shown)

if __name__ == "__main__":
    if not os.path.exists(SHELL):
        print("no ruleport-shell in " + BUILD, file=sys.stderr)
        sys.exit(77)
    unittest.main()
