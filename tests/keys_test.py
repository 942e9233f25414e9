"""The keys of a run on a real terminal: ruleport in an 80x25 tmux pane.

Ctrl+C breaks the run between two fields, Ctrl+S holds it until a key,
Ctrl+P copies the screen output to the printer (LPT1 naming a file), Alt
with Ctrl+C or Ctrl+S changes nothing, and Ctrl+C while the interpreter runs
belongs to the interpreter. The runs read an endless working copy
(filters.EndlessFilterFile), so a key always reaches a run that is still
converting; whether it goes on shows in the rule table, which grows.
"""

import os
import re
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import filters  # noqa: E402
import runs  # noqa: E402
from runs import PROGRAM, WIDTH  # noqa: E402

# A row of marks, then the break right behind the last mark.
MARKS_THEN_BREAK = r"^\*+" + re.escape(runs.BREAK) + "$"


class KeyCase(runs.TerminalCase):
    def start(self, env=None):
        """A run on an endless working copy, converting when this returns."""
        self.work = self.scratch()
        self.table = os.path.join(self.work, "RULEPORT.CSV")
        return self.endless_run(self.work, env)

    def break_and_end(self, pane):
        """Ctrl+C: the break end behind the marks, the prompt that waits for
        a key of its own, exit status 1. Returns the table's rows and cut."""
        pane.send_keys("C-c")
        pane.wait_for_text(runs.PROMPT)
        text = [line for line in runs.lines(pane) if line]
        self.assertRegex(text[-2], MARKS_THEN_BREAK)
        self.assertEqual(text[-1], runs.PROMPT)
        self.assert_still_waiting(pane, "the prompt")
        pane.send_keys("x")
        self.assertEqual(pane.wait_for_end(), 1)
        self.assert_terminal_as_found(pane)
        rows, cut = filters.parse_table(self.read(self.work, "RULEPORT.CSV"))
        self.assertEqual(rows, [filters.expected_row(n) for n in range(len(rows))])
        self.assertEqual(cut, filters.expected_row(len(rows))[:len(cut)])
        return rows, cut


class BreakTest(KeyCase):
    def test_ctrl_c_ends_the_run_with_whole_fields_in_the_table(self):
        pane, feed = self.start()
        # Keys typed ahead go to the keyboard buffer, which the prompt clears.
        pane.send_keys("abc", literal=True)
        rows, cut = self.break_and_end(pane)
        self.assertNotIn("abc", "".join(runs.lines(pane)))
        self.assertGreater(len(rows), WIDTH)
        self.assertEqual(self.read(self.work, "RULEPORT.OUT"), filters.FIRST_LINE + b"\r\n")

    def test_alt_with_ctrl_c_or_ctrl_s_changes_nothing(self):
        pane, feed = self.start()
        for key in ["M-C-c", "M-C-s"]:
            pane.send_keys(key)
            self.assert_grows(self.table, key)
        feed.stop()
        self.assertFalse(pane.ended(), "\n".join(pane.capture()))
        feed.close()
        self.assertEqual(pane.wait_for_end(), 0)
        self.assertIn("%d rules." % feed.written, pane.capture())
        self.assertNotIn(runs.BREAK, "".join(pane.capture()))
        self.assert_terminal_as_found(pane)


class PauseTest(KeyCase):
    def test_ctrl_s_holds_the_run_until_a_key_that_nobody_sees(self):
        # (key sent during the pause, whether it ends the pause)
        cases = [
            ("q", True),
            ("Escape", True),
            ("C-s", False),
            ("C-c", True),   # ends the pause and breaks nothing
            ("C-p", True),   # and switches the printer echo on
        ]
        for key, ends in cases:
            with self.subTest(key=key):
                printer = os.path.join(self.scratch(), "printer")
                pane, feed = self.start(env={"LPT1": printer})
                pane.send_keys("C-s")
                self.assert_held(self.table, "Ctrl+S")
                screen = pane.capture()
                pane.send_keys(key)
                if ends:
                    self.assert_grows(self.table, key)
                else:
                    self.assert_held(self.table, key)
                    self.assertEqual(pane.capture(), screen)
                    pane.send_keys("q")
                    self.assert_grows(self.table, "q after " + key)
                self.assertFalse(pane.ended(), "\n".join(pane.capture()))
                self.assertNotIn("q", "".join(runs.lines(pane)))
                if key == "C-p":
                    self.assert_grows(printer, key)
                else:
                    self.assertFalse(os.path.exists(printer), "the printer echo is on")
                self.break_and_end(pane)


class PrinterEchoTest(KeyCase):
    def test_ctrl_p_copies_the_screen_output_to_the_printer_until_pressed_again(self):
        printer = os.path.join(self.scratch(), "printer")
        pane, feed = self.start(env={"LPT1": printer})
        self.assertFalse(os.path.exists(printer))
        pane.send_keys("C-p")
        self.assert_grows(printer, "Ctrl+P")
        self.assert_grows(printer, "Ctrl+P")
        pane.send_keys("C-p")
        self.assert_held(printer, "Ctrl+P again")
        self.assert_grows(self.table, "after the echo")
        self.break_and_end(pane)
        self.assert_printed_marks(printer)

    def test_a_printer_that_cannot_be_written_ends_the_run(self):
        # A FIFO whose reader reads nothing is not ready either: the run
        # never waits for good.
        def idle_reader(directory):
            path = runs.printer_fifo(directory)
            reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
            self.addCleanup(os.close, reader)
            return path

        cases = runs.PRINTER_FAILURES + [
            ("a FIFO whose reader reads nothing", idle_reader, "Laufzeitfehler am Gerät")]
        for name, make, message in cases:
            with self.subTest(name):
                printer = make(self.scratch())
                pane, feed = self.start(env={"LPT1": printer})
                pane.send_keys("C-p")
                pane.wait_for_text(runs.PROMPT, timeout=20)
                self.assert_failed_echo([line for line in runs.lines(pane) if line], message)
                pane.send_keys("x")
                self.assertEqual(pane.wait_for_end(), 1)
                self.assert_terminal_as_found(pane)
                # The failed echo is the mark's, which comes before its row.
                rows, cut = filters.parse_table(self.read(self.work, "RULEPORT.CSV"))
                self.assertEqual(rows, [filters.expected_row(n) for n in range(len(rows))])
                self.assertEqual(cut, [])


class InterpreterTest(runs.TerminalCase):
    """While the interpreter runs every key is its own, Ctrl+C and Ctrl+\\
    included: the run goes on by the interpreter's status when it ends."""

    SAMPLE = os.path.join(os.environ.get("RULEPORT_SOURCE", os.path.dirname(runs.TESTS)),
                          "examples", "filters.pce")
    STALE = b"stale first line\r\nrule stale\r\n"

    def interpreter_run(self, work, env):
        """ruleport in a pane copying the sample with the slow interpreter,
        an older working copy in work; returns the pane once the
        interpreter waits."""
        with open(os.path.join(work, "RULEPORT.FIL"), "wb") as f:
            f.write(self.STALE)
        variables = {"COMSPEC": os.path.join(runs.TESTS, "slow_interpreter.sh").upper(),
                     "RULEPORT_SHELL": runs.SHELL}
        variables.update(env)
        pane = self.pane([PROGRAM, self.SAMPLE], cwd=work, env=variables)
        pane.wait_for_text("interpreter waiting")
        return pane

    def shown(self, pane):
        """The pane's lines without the terminal's echo of the signal keys."""
        return [line.replace("^C", "").replace("^\\", "") for line in runs.lines(pane)]

    def test_an_interpreter_that_catches_the_signal_keys_copies_and_the_run_converts(self):
        work = self.scratch()
        pane = self.interpreter_run(work, {"RP_TRAP_KEYS": "2"})
        pane.send_keys("C-c")
        pane.wait_for_text("interpreter interrupted")
        pane.send_keys("C-\\")
        self.assertEqual(pane.wait_for_end(), 0)
        # The script's shell says "Quit" for its sleep that the key ended.
        text = [line for line in self.shown(pane) if line != "Quit"]
        self.assertEqual(text[3:9], ["interpreter waiting", "interpreter interrupted",
                                     "interpreter interrupted", "        " + runs.COPIED_ROW,
                                     "*****", "5 rules."])
        self.assertNotIn(runs.BREAK, "".join(text))
        with open(self.SAMPLE, "rb") as f:
            self.assertEqual(self.read(work, "RULEPORT.FIL"), f.read())
        table = self.read(work, "RULEPORT.CSV")
        self.assertEqual(table.count(b"\r\n"), 1 + 5)  # the header and every rule
        self.assertTrue(table.endswith(b"\r\n"))
        self.assert_terminal_as_found(pane)

    def assert_failed_copy(self, pane, work):
        """Error 53 after the interpreter, the older working copy as it was,
        nothing converted."""
        pane.wait_for_text(runs.PROMPT)
        text = [line for line in self.shown(pane) if line]
        self.assertRegex(text[-2], runs.location("Datei nicht gefunden"))
        self.assertEqual(text[-1], runs.PROMPT)
        self.assertNotIn(runs.BREAK, "".join(text))
        pane.send_keys("x")
        self.assertEqual(pane.wait_for_end(), 1)
        self.assertEqual(self.read(work, "RULEPORT.FIL"), self.STALE)
        self.assertFalse(os.path.exists(os.path.join(work, "RULEPORT.CSV")))
        self.assert_terminal_as_found(pane)

    def test_a_signal_key_that_ends_the_interpreter_is_a_failed_copy(self):
        # (case, the key). A script that does not catch it ends by it.
        for name, key in [("Ctrl+C", "C-c"), ("Ctrl+\\", "C-\\")]:
            with self.subTest(name):
                work = self.scratch()
                pane = self.interpreter_run(work, {})
                pane.send_keys(key)
                self.assert_failed_copy(pane, work)

    def test_a_signal_key_ends_the_project_s_interpreter_in_the_middle_of_its_copy(self):
        # The project's own interpreter copies a file of 512 MiB; it is
        # stopped as soon as it runs, gets the key while stopped and takes
        # it when it goes on, in the middle of its copy.
        for name, key in [("Ctrl+C", "C-c"), ("Ctrl+\\", "C-\\")]:
            with self.subTest(name):
                work = self.scratch()
                with open(os.path.join(work, "RULEPORT.FIL"), "wb") as f:
                    f.write(self.STALE)
                with open(os.path.join(work, "filters.pce"), "wb") as f:
                    chunk = filters.FIRST_LINE.ljust(1 << 20, b".")
                    for _ in range(512):
                        f.write(chunk)
                pane = self.pane([PROGRAM, "filters.pce"], cwd=work)
                program = pane.pid()
                deadline = time.monotonic() + 10
                while "ruleport-shell" not in runs.children(program).values():
                    self.assertLess(time.monotonic(), deadline, "the interpreter never runs")
                    time.sleep(0.002)
                interpreter = next(pid for pid, name in runs.children(program).items()
                                   if name == "ruleport-shell")
                os.kill(interpreter, signal.SIGSTOP)
                pane.send_keys(key)
                time.sleep(0.3)
                os.kill(interpreter, signal.SIGCONT)
                self.assert_failed_copy(pane, work)
                self.assertEqual(sorted(os.listdir(work)), ["RULEPORT.FIL", "filters.pce"])

    def test_keys_typed_during_the_copy_never_act_afterwards(self):
        # Letters and Ctrl+P typed while the interpreter runs, then Ctrl+C,
        # which it catches before it copies a file that ends at once (a
        # Ctrl-Z): the failure's prompt waits for a key of its own, and
        # nothing went to the printer.
        work = self.scratch()
        source = os.path.join(work, "empty.pce")
        with open(source, "wb") as f:
            f.write(b"\x1a")
        printer = os.path.join(work, "printer")
        variables = {"COMSPEC": os.path.join(runs.TESTS, "slow_interpreter.sh").upper(),
                     "RULEPORT_SHELL": runs.SHELL, "RP_TRAP_KEYS": "1", "LPT1": printer}
        pane = self.pane([PROGRAM, "empty.pce"], cwd=work, env=variables)
        pane.wait_for_text("interpreter waiting")
        pane.send_keys("abc", literal=True)
        pane.send_keys("C-p")
        pane.send_keys("xyz", literal=True)
        pane.send_keys("C-c")
        pane.wait_for_text(runs.PROMPT)
        text = [line for line in self.shown(pane) if line]
        self.assertRegex(text[-2], runs.location("Eingabe nach Dateiende"))
        self.assert_still_waiting(pane, "the prompt")
        pane.send_keys("q")
        self.assertEqual(pane.wait_for_end(), 1)
        self.assertFalse(os.path.exists(printer))
        self.assert_terminal_as_found(pane)


if __name__ == "__main__":
    runs.require_program()
    unittest.main()
