"""The display, console and keyboard on a real terminal: screen_demo in an
80x25 tmux pane. What the screen writer puts in the cells, the last row that
never scrolls, code page 437 glyphs, the interpreter's output in between,
and after every end (normal, Ctrl+C, SIGTERM, SIGHUP, a crash, a divide
error, a stack overflow) and around a stop a visible cursor, no scroll
region and the terminal's mode as it was."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux  # noqa: E402

BUILD = os.environ.get("RULEPORT_BUILD", "build")
DEMO = os.path.abspath(os.path.join(BUILD, "screen_demo"))
WIDTH, HEIGHT = 80, 25


class ScreenTest(unittest.TestCase):
    def start(self, mode):
        pane = tmux.Pane([DEMO, mode], width=WIDTH, height=HEIGHT)
        self.addCleanup(pane.close)
        return pane

    def assert_terminal_as_found(self, pane):
        self.assertTrue(pane.cursor_flag(), "cursor hidden after the end")
        self.assertEqual(pane.scroll_region(), (0, HEIGHT - 1))
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def test_cells_while_running_and_terminal_after_the_end(self):
        pane = self.start("wait")
        rows = pane.wait_for_text("waiting")
        # More lines than the text area holds: it scrolled, the last row
        # kept what was put there before.
        self.assertEqual(rows[0], "line 10")
        self.assertEqual(rows[HEIGHT - 6], "line %d" % (HEIGHT + 4))
        self.assertEqual(rows[HEIGHT - 5], "Grüße äöü ÄÖÜ")
        self.assertEqual(rows[HEIGHT - 4], "☺☻♥⌂")
        self.assertEqual(rows[HEIGHT - 3], "*" * WIDTH)
        self.assertEqual(rows[HEIGHT - 2], "*****waiting")
        self.assertEqual(rows[HEIGHT - 1], "last row stays")
        self.assertFalse(pane.cursor_flag(), "cursor visible while the program runs")
        self.assertEqual(pane.scroll_region(), (0, HEIGHT - 2))
        self.assertNotEqual(pane.stty_now(), pane.stty_before(), "not in raw mode")

        pane.send_keys("x")
        self.assertEqual(pane.wait_for_end(), 0)
        # The console line starts the next row: the whole screen scrolls,
        # as the system's own output does.
        rows = pane.capture()
        self.assertEqual(rows[HEIGHT - 3], "*****waiting key read")
        self.assertEqual(rows[HEIGHT - 2], "Datei bereits geöffnet")
        self.assertEqual(rows[HEIGHT - 1], "")
        self.assert_terminal_as_found(pane)

    def test_every_end_leaves_the_terminal_as_found(self):
        # (mode, what is done to it while it waits, exit status, text shown)
        cases = [
            ("end", None, 0, "Datei bereits geöffnet"),
            ("wait", "C-c", 1, "*****waiting*Unterbrochen*"),
            ("wait", signal.SIGTERM, 1, "*Unterbrochen*"),
            ("wait", signal.SIGHUP, 1, "*Unterbrochen*"),
            ("crash", None, 255, "ruleport: ended by signal %d" % signal.SIGSEGV),
            ("divide", None, 1, "divide error"),
            ("overflow", None, 1, "stack overflow"),
        ]
        for mode, action, status, text in cases:
            with self.subTest(mode=mode, action=action):
                pane = self.start(mode)
                if mode == "wait":
                    pane.wait_for_text("waiting")
                if isinstance(action, str):
                    pane.send_keys(action)
                elif action is not None:
                    os.kill(pane.pid(), action)
                self.assertEqual(pane.wait_for_end(), status)
                pane.wait_for_text(text)
                self.assert_terminal_as_found(pane)

    def test_keys_arrive_as_the_pc_combinations_they_stand_for(self):
        pane = tmux.Pane([DEMO, "keys"], width=200, height=HEIGHT)
        self.addCleanup(pane.close)
        pane.wait_for_text("keys:")
        # tmux key names (Ctrl+C ends the wait: the ends test has it);
        # Escape alone waits for the next key in vain.
        pane.send_keys("a", "C-s", "C-p", "M-x", "IC", "F9", "C-IC", "M-F9", "Escape")
        time.sleep(0.5)
        pane.send_keys("M-C-c", "M-C-s", "C-a", "Tab", "Enter", "BSpace", "é", "q")
        self.assertEqual(pane.wait_for_end(), 0)
        shown = [r for r in pane.capture() if r.startswith("keys:")]
        self.assertEqual(shown, ["keys: " + " ".join([
            "Other", "NumLock ctrl", "PrintScreen ctrl", "Other alt", "Insert", "F9",
            "Insert ctrl", "F9 alt", "Other", "Break ctrl alt", "NumLock ctrl alt",
            "Other ctrl", "Other", "Other", "Other", "Other", "Other"])])

    def test_the_interpreter_output_goes_on_where_the_program_stopped(self):
        work = tempfile.mkdtemp(prefix="rp-screen-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        with open(os.path.join(work, "demo.src"), "wb") as f:
            f.write(b"copied bytes")
        pane = tmux.Pane([DEMO, "copy"], width=WIDTH, height=HEIGHT, cwd=work)
        self.addCleanup(pane.close)
        self.assertEqual(pane.wait_for_end(), 0)
        with open(os.path.join(work, "demo.dst"), "rb") as f:
            self.assertEqual(f.read(), b"copied bytes")
        # The interpreter wrote its line at the program's cursor and left
        # the cursor on the last row; the position read back from the
        # terminal made the text area scroll once before the program went on.
        rows = pane.capture()
        self.assertEqual(rows[HEIGHT - 5], "*****")
        self.assertEqual(rows[HEIGHT - 4].strip(), "1 Datei(en) kopiert")
        self.assertEqual(rows[HEIGHT - 3], "after the copy, status 0")
        self.assertEqual(rows[HEIGHT - 2], "Datei bereits geöffnet")
        self.assert_terminal_as_found(pane)

    def test_a_stop_gives_the_terminal_back_until_the_program_goes_on(self):
        pane = self.start("wait")
        pane.wait_for_text("waiting")
        raw = pane.stty_now()
        pid = pane.pid()
        os.kill(pid, signal.SIGTSTP)
        deadline = time.monotonic() + 5
        while pane.stty_now() != pane.stty_before() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(pane.stty_now(), pane.stty_before())
        self.assertTrue(pane.cursor_flag())
        self.assertEqual(pane.scroll_region(), (0, HEIGHT - 1))
        # Someone else uses the terminal meanwhile.
        with open(pane.tty(), "w") as tty:
            tty.write("\033[2J\033[Hsomeone else")
        pane.wait_for_text("someone else")

        os.kill(pid, signal.SIGCONT)
        deadline = time.monotonic() + 5
        while pane.stty_now() != raw and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(pane.stty_now(), raw)
        self.assertFalse(pane.cursor_flag())
        self.assertEqual(pane.scroll_region(), (0, HEIGHT - 2))
        # The program's picture is drawn again while it still waits.
        deadline = time.monotonic() + 5
        while pane.capture()[HEIGHT - 1] != "last row stays" and time.monotonic() < deadline:
            time.sleep(0.05)
        rows = pane.capture()
        self.assertEqual(rows[HEIGHT - 1], "last row stays")
        self.assertEqual(rows[HEIGHT - 2], "*****waiting")
        self.assertNotIn("someone else", "\n".join(rows))
        pane.send_keys("x")
        self.assertEqual(pane.wait_for_end(), 0)
        # The console line at the end scrolled the picture by one.
        rows = pane.capture()
        self.assertEqual(rows[0], "line 11")
        self.assertEqual(rows[HEIGHT - 3], "*****waiting key read")
        self.assertEqual(rows[HEIGHT - 2], "Datei bereits geöffnet")
        self.assert_terminal_as_found(pane)

    def test_a_background_job_leaves_the_terminal_mode_alone(self):
        pane = tmux.Pane([DEMO, "end"], width=WIDTH, height=HEIGHT, background=True)
        self.addCleanup(pane.close)
        self.assertEqual(pane.wait_for_end(), 0)
        pane.wait_for_text("Datei bereits geöffnet")
        self.assert_terminal_as_found(pane)

    def test_other_sizes_give_the_screen_size(self):
        for width, height in [(40, 10), (132, 43)]:
            with self.subTest(size=(width, height)):
                pane = tmux.Pane([DEMO, "wait"], width=width, height=height)
                self.addCleanup(pane.close)
                rows = pane.wait_for_text("waiting")
                self.assertEqual(rows[height - 1], "last row stays")
                self.assertEqual(rows[0], "line 10")
                self.assertEqual(rows[height - 3], "*" * width)
                self.assertEqual(pane.scroll_region(), (0, height - 2))
                pane.send_keys("x")
                self.assertEqual(pane.wait_for_end(), 0)


class NoTerminalTest(unittest.TestCase):
    def test_without_a_terminal_console_bytes_go_out_unchanged(self):
        done = subprocess.run([DEMO, "end"], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              start_new_session=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        # The screen writer's stream (redirected) and then the console line,
        # code page 437 bytes as they are.
        self.assertTrue(done.stdout.startswith(b"line 1\r\nline 2\r\n"), done.stdout)
        self.assertIn(b"\r\nGr\x81\xe1e \x84\x94\x81 \x8e\x99\x9a\r\n\x01\x02\x03\x7f\r\n",
                      done.stdout)
        self.assertTrue(done.stdout.endswith(b"*****\r\nDatei bereits ge\x94ffnet\r\n"),
                        done.stdout)


if __name__ == "__main__":
    if not os.path.exists(DEMO):
        print("skipped: no screen_demo in " + BUILD, file=sys.stderr)
        sys.exit(77)
    tmux.require()
    unittest.main()
