"""SIGTERM and SIGHUP end a run that the user holds with Ctrl+S: a pause
waits for a key, but a request to end the program must not wait for one."""

import os
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import filters  # noqa: E402
import tmux  # noqa: E402

BUILD = os.environ.get("RULEPORT_BUILD", "build")
BIN = os.path.abspath(os.path.join(BUILD, "ruleport"))


class SignalDuringPause(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        reason = tmux.unavailable()
        if reason:
            raise unittest.SkipTest(reason)
        cls.tmp = tempfile.TemporaryDirectory(prefix="rp-pause-")
        cls.source = os.path.join(cls.tmp.name, "big.pce")
        filters.write(cls.source, rules=400000)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_term_and_hup_end_a_paused_run_with_the_break_end(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                cwd = tempfile.mkdtemp(dir=self.tmp.name)
                with tmux.Pane([BIN, self.source], cwd=cwd) as pane:
                    pane.wait_for_text("*", timeout=20)
                    pane.send_keys("C-s")
                    table = os.path.join(cwd, "RULEPORT.CSV")
                    # Held: the table stops growing.
                    time.sleep(0.3)
                    size = os.path.getsize(table)
                    time.sleep(0.3)
                    self.assertEqual(os.path.getsize(table), size)
                    os.kill(pane.pid(), sig)
                    self.assertEqual(pane.wait_for_end(timeout=10), 1)
                    # The marks may have wrapped the message over two rows.
                    self.assertIn("*Unterbrochen*", "".join(pane.capture()))
                    self.assertTrue(pane.cursor_flag())
                    self.assertEqual(pane.stty_before(), pane.stty_after())
                    with open(table, "rb") as f:
                        rows, _ = filters.parse_table(f.read())
                    self.assertGreater(len(rows), 0)


if __name__ == "__main__":
    if not os.path.exists(BIN):
        sys.exit(77)
    unittest.main()
