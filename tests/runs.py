"""Runs of the built ruleport for the whole-program tests: in an 80x25 tmux
pane (tmux.py) or with its output redirected, each in a scratch directory.

    import runs
    runs.require_program()                  # exit 77 when it is not built
    class T(runs.TerminalCase):             # skips when tmux cannot start
        def test_x(self):
            work = self.scratch()
            pane = self.pane([runs.PROGRAM, "f.pce"], cwd=work)
            self.assert_terminal_as_found(pane)

Standard library only.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import filters  # noqa: E402
import tmux  # noqa: E402

BUILD = os.environ.get("RULEPORT_BUILD", "build")
PROGRAM = os.path.abspath(os.path.join(BUILD, "ruleport"))
SHELL = os.path.abspath(os.path.join(BUILD, "ruleport-shell"))
TESTS = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 80, 25

BANNER_ROWS = [
    "RULEPORT - Exporting Eudor filter rules to a CSV table.",
    "RULEPORT contributors, Version 1.0 vom 15. Mai 2007.",
    "Siehe auch https://ruleport.example.org/software/ruleport.html",
]
BANNER = b"".join(row.encode() + b"\r\n" for row in BANNER_ROWS)
COPIED_ROW = "1 Datei(en) kopiert"
PROMPT = "Beliebige Taste zum Fortsetzen drücken"
BREAK = "*Unterbrochen*"
# Where a fatal message was raised, as it follows the message's text.
LOCATION = r" in Zeile Keine Zeilennummer in Modul RULEPORT an Adresse [0-9A-F]{4}:[0-9A-F]{4}"

# The program's own settings come from the environment only: none of the
# caller's.
for name in ("COMSPEC", "LPT1"):
    os.environ.pop(name, None)

# An interpreter that reports success and copies nothing: the working copy
# that the test put there is read.
NO_COPY = shutil.which("true") or "/bin/true"


def built_with(option):
    """Whether the build's CMake cache sets option (RULEPORT_SANITIZE, for
    example) on."""
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
            return re.search(r"^%s:BOOL=(ON|TRUE|1)$" % re.escape(option), f.read(), re.M) is not None
    except OSError:
        return False


def host_has(feature):
    """Whether the build under test has the host feature (the names of
    cmake/host_features.cmake, e.g. "abstract_sockets"); a build of the
    portable fallbacks has none. ctest passes the build's list; run by hand,
    the build's cache says whether it is such a build."""
    features = os.environ.get("RULEPORT_HOST_FEATURES")
    if features is not None:
        return feature in features.split()
    return not built_with("RULEPORT_HOST_FALLBACKS")


def require_program():
    if not os.access(PROGRAM, os.X_OK):
        print("skipped: no %s" % PROGRAM, file=sys.stderr)
        sys.exit(77)


# Which cases of a file run: "terminal" only the terminal cases, "no-terminal"
# only the others, anything else all. A file that holds both runs once for
# each, so that the cases that need no terminal run where tmux cannot.
# The other leg's cases are not loaded at all (rather than skipped), so that
# the summary of the test command counts none of them as left out.
CASES = os.environ.get("RULEPORT_CASES", "")


# A class of cases that sets needs_unsanitized_build to a reason is not
# loaded in a sanitizer's build, whose runtime stands in its way (it
# reserves far more address space than any limit leaves, reads /proc and
# takes descriptors of its own); it runs in the other builds.
SANITIZED = built_with("RULEPORT_SANITIZE")


def _in_this_leg(case_class):
    reason = getattr(case_class, "needs_unsanitized_build", None)
    if SANITIZED and reason:
        print("not run in a sanitizer build: %s: %s" % (case_class.__name__, reason),
              file=sys.stderr)
        return False
    if CASES == "terminal":
        return issubclass(case_class, TerminalCase)
    if CASES == "no-terminal":
        return not issubclass(case_class, TerminalCase)
    return True


def _load_this_legs_cases(loader, case_class, _load=unittest.TestLoader.loadTestsFromTestCase):
    if issubclass(case_class, Case) and not _in_this_leg(case_class):
        return loader.suiteClass()
    return _load(loader, case_class)


unittest.TestLoader.loadTestsFromTestCase = _load_this_legs_cases


def printer_fifo(directory):
    """A FIFO in directory with nobody at its other end, to be the printer."""
    path = os.path.join(directory, "printer")
    os.mkfifo(path)
    return path


# (case, how the printer is made in a directory, message): printers that
# cannot be written. A FIFO with nobody at its other end is a printer that
# is not ready, error 24; any other failure is error 57.
PRINTER_FAILURES = [
    ("no such folder", lambda directory: os.path.join(directory, "no such folder", "printer"),
     "Geräte-E/A-Fehler"),
    ("a FIFO with no reader", printer_fifo, "Laufzeitfehler am Gerät"),
]


class Case(unittest.TestCase):
    def scratch(self):
        directory = tempfile.mkdtemp(prefix="rp-run-")
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        return directory

    def read(self, directory, name):
        with open(os.path.join(directory, name), "rb") as f:
            return f.read()

    def wait_until(self, test, what, timeout=10):
        """Polls test() until it is true; fails with `what` (a text, or a
        function that gives one) at the deadline."""
        deadline = time.monotonic() + timeout
        while not test():
            if time.monotonic() > deadline:
                self.fail("never happened: " + (what() if callable(what) else what))
            time.sleep(0.02)

    def assert_grows(self, path, what):
        before = size(path)
        self.wait_until(lambda: size(path) > before, what + ": %s does not grow" % path)

    def assert_printed_marks(self, printer, width=WIDTH):
        """The printer got marks only, with the screen's line ends where a
        row was full."""
        with open(printer, "rb") as f:
            pieces = f.read().split(b"\r\n")
        self.assertGreater(len(pieces), 2)
        for piece in pieces[1:-1]:
            self.assertEqual(piece, b"*" * width)
        for piece in (pieces[0], pieces[-1]):
            self.assertEqual(piece, b"*" * len(piece))
            self.assertLessEqual(len(piece), width)

    def assert_failed_echo(self, text, message):
        """text, the screen's lines that are not empty, ends with the
        message of a failed printer echo on the row after the marks, and
        the prompt."""
        self.assertRegex(text[-3], r"^\*+$")
        self.assertRegex(text[-2], location(message))
        self.assertEqual(text[-1], PROMPT)

    def assert_held(self, path, what):
        """path stops growing and then stays as it is for a second."""
        last, since = size(path), time.monotonic()
        deadline = since + 10
        while time.monotonic() - since < 0.3:
            self.assertLess(time.monotonic(), deadline, what + ": %s never stops" % path)
            time.sleep(0.02)
            if size(path) != last:
                last, since = size(path), time.monotonic()
        time.sleep(1)
        self.assertEqual(size(path), last, what + ": %s grew" % path)


class TerminalCase(Case):
    """Tests on a real terminal; skipped where tmux cannot start."""

    @classmethod
    def setUpClass(cls):
        reason = tmux.unavailable()
        if reason:
            raise unittest.SkipTest("no terminal to test on: " + reason)

    def pane(self, argv, cwd, env=None, width=WIDTH, height=HEIGHT, **options):
        """options: those of tmux.Pane (unset, record, background)."""
        try:
            pane = tmux.Pane(argv, width=width, height=height, env=env, cwd=cwd, **options)
        except tmux.TmuxUnavailable as e:
            self.skipTest("tmux cannot start a pane: %s" % e)
        self.addCleanup(pane.close)
        return pane

    def endless_run(self, work, env=None, flowing=True):
        """ruleport in a pane on an endless working copy in work: COMSPEC
        copies nothing and filters.EndlessFilterFile feeds RULEPORT.FIL.
        With flowing, records keep coming and a full row of marks shows
        before this returns. Returns (pane, feed)."""
        feed = filters.EndlessFilterFile(work)
        variables = {"COMSPEC": NO_COPY}
        variables.update(env or {})
        pane = self.pane([PROGRAM, "filters.pce"], cwd=work, env=variables)
        feed.open()
        self.addCleanup(feed.close)
        if flowing:
            feed.flow()
            pane.wait_for_text("*" * WIDTH)
        return pane, feed

    def assert_terminal_as_found(self, pane, height=HEIGHT):
        self.assertTrue(pane.cursor_flag(), "cursor hidden after the end")
        self.assertEqual(pane.scroll_region(), (0, height - 1), "a scroll region is left")
        self.assertEqual(pane.stty_after(), pane.stty_before(), "terminal mode changed")

    def assert_still_waiting(self, pane, what):
        """The program has not ended a while after `what` showed."""
        deadline = time.monotonic() + 0.5
        while time.monotonic() < deadline:
            self.assertFalse(pane.ended(), "ended without a key after " + what)
            time.sleep(0.05)


def size(path):
    """The size of the file at path, 0 while there is none."""
    return os.path.getsize(path) if os.path.exists(path) else 0


def children(pid):
    """The children of process pid: {process id: command name}."""
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            pids = f.read().split()
    except OSError:
        return {}
    names = {}
    for child in pids:
        try:
            with open("/proc/%s/comm" % child) as f:
                names[int(child)] = f.read().strip()
        except OSError:
            pass
    return names


def lines(pane):
    """The pane's text with rows that the terminal wrapped joined again, so
    that a message written past the last column reads as one line."""
    out = subprocess.run(["tmux", "-L", pane.socket, "capture-pane", "-p", "-J"],
                         capture_output=True, text=True, timeout=20).stdout
    return [line.rstrip() for line in out.split("\n")]


def location(message):
    """A pattern for a whole line: the message and its location text."""
    return "^" + re.escape(message) + LOCATION + "$"
