"""Too little memory (ulimit -v) or too few descriptors (ulimit -n) for the
start: the run ends with the start
failure "Speicherkapazität reicht nicht aus" (no location text, exit
status 1, the terminal as found), never with an abort or a low-level
failure, whatever piece of the start ran out: the heap, the exception that
says so, the keyboard's thread.

Each test raises the limit step by step from where the program can just be
loaded to where the run goes through, and looks at every run on the way.
"""

import os
import re
import resource
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import filters  # noqa: E402
import runs  # noqa: E402
from runs import PROGRAM  # noqa: E402

NO_MEMORY = "Speicherkapazität reicht nicht aus"
NO_MEMORY_BYTES = b"\r\n" + NO_MEMORY.encode("cp437") + b"\r\n"
# The start went through, and the run failed later with a message of its
# own (the interpreter could not load or ran out, a file could not be
# opened for want of a descriptor).
RUN_FAILED = re.compile(rb"\r\n[^\r\n]+" + runs.LOCATION.encode() + rb"\r\n\Z")
KIB = 1024


def limited(kib):
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (kib * KIB, kib * KIB))


def version_under(kib):
    return subprocess.run([PROGRAM, "--version"], stdin=subprocess.DEVNULL,
                          capture_output=True, preexec_fn=limited(kib), timeout=30)


def loads_under(kib):
    """Whether the loader gets the program as far as main() under the limit
    (127 is the loader's own failure; a sanitizer's build never gets there:
    it reserves far more at its start). Just above that, the C++ runtime may
    have had no memory for its own reserve of exceptions."""
    return version_under(kib).returncode != 127


class StartWithoutMemoryTest(runs.Case):
    needs_unsanitized_build = "limits of memory and descriptors"
    def setUp(self):
        self.cwd = self.scratch()
        filters.write(os.path.join(self.cwd, "filters.pce"), 1)

    def test_redirected_every_limit_ends_in_the_run_or_the_start_failure(self):
        seen_failure = loaded = False
        for kib in range(4 * KIB, 64 * KIB, 32):
            if not loads_under(kib):
                continue
            loaded = True
            done = subprocess.run([PROGRAM, "filters.pce"], cwd=self.cwd,
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  preexec_fn=limited(kib), timeout=30)
            version = version_under(kib)
            with self.subTest(limit_kib=kib, argument="--version"):
                if version.returncode != 0:
                    self.assertEqual((version.returncode, version.stdout, version.stderr),
                                     (1, NO_MEMORY_BYTES, b""))
            with self.subTest(limit_kib=kib):
                for crash in (b"terminate called", b"ended by signal"):
                    self.assertNotIn(crash, done.stderr)
                if done.returncode == 0:
                    self.assertTrue(done.stdout.endswith(b"1 rules.\r\n"), done.stdout)
                    break
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertNotIn(b".tmp", b" ".join(os.fsencode(n) for n in os.listdir(self.cwd)))
                if RUN_FAILED.search(done.stdout):
                    continue
                self.assertEqual((done.stdout, done.stderr), (NO_MEMORY_BYTES, b""))
                seen_failure = True
        if not loaded:
            self.skipTest("the program does not load under any limit tried")
        self.assertTrue(seen_failure, "no limit made the start fail")


    def test_redirected_too_few_descriptors_end_in_the_run_or_the_start_failure(self):
        # From no descriptor beside the standard three upwards: the hold on
        # the directory and the interpreter's pipe need some.
        seen_failure = False
        for limit in range(3, 16):
            done = subprocess.run(
                [PROGRAM, "filters.pce"], cwd=self.cwd, stdin=subprocess.DEVNULL,
                capture_output=True, timeout=30,
                preexec_fn=lambda n=limit: resource.setrlimit(resource.RLIMIT_NOFILE, (n, n)))
            if done.returncode == 127:  # the loader found no descriptor for a library
                continue
            with self.subTest(descriptors=limit):
                if done.returncode == 0:
                    self.assertTrue(done.stdout.endswith(b"1 rules.\r\n"), done.stdout)
                    break
                self.assertEqual(done.returncode, 1, done.stdout)
                if RUN_FAILED.search(done.stdout):
                    continue
                self.assertEqual((done.stdout, done.stderr), (NO_MEMORY_BYTES, b""))
                seen_failure = True
        self.assertTrue(seen_failure, "no limit made the start fail")


class StartWithoutMemoryOnATerminalTest(runs.TerminalCase):
    needs_unsanitized_build = "a limit of memory"
    def test_the_keyboards_thread_cannot_start(self):
        cwd = self.scratch()
        filters.write(os.path.join(cwd, "filters.pce"), 1)
        seen_failure = loaded = False
        for kib in range(4 * KIB, 64 * KIB, 1024):
            if not loads_under(kib):
                continue
            loaded = True
            command = "ulimit -v %d && exec %s filters.pce" % (kib, PROGRAM)
            pane = self.pane(["/bin/sh", "-c", command], cwd=cwd)
            deadline = time.monotonic() + 20
            while not pane.ended() and time.monotonic() < deadline:
                if runs.PROMPT in "\n".join(pane.capture()):  # a failure after the start
                    pane.send_keys("x")
                time.sleep(0.05)
            status = pane.wait_for_end()
            with self.subTest(limit_kib=kib):
                self.assert_terminal_as_found(pane)
                screen = [line for line in runs.lines(pane) if line]
                if status == 0:
                    self.assertEqual(screen[-1], "1 rules.")
                    break
                self.assertEqual(status, 1, screen)
                if runs.PROMPT in screen:
                    continue
                self.assertEqual(screen, [NO_MEMORY])
                seen_failure = True
            pane.close()
        if not loaded:
            self.skipTest("the program does not load under any limit tried")
        self.assertTrue(seen_failure, "no limit made the start fail")


if __name__ == "__main__":
    runs.require_program()
    unittest.main()
