"""The Windows console on a real terminal: ruleport.exe and screen_demo.exe
under wine in tmux panes (80x25 and other sizes), glyphs shown under the
C.UTF-8 locale.

What the user sees of a run (the banner, the interpreter's line, the rows of
marks and the count line), the text area scrolling with the last row kept,
code page 437 glyphs, Ctrl+C, Ctrl+S and Ctrl+P during a long run, a fatal
error with its prompt, and after every end (an exception included) the
cursor visible and the terminal in the mode it had. Under wine Ctrl+C
reaches the program as the console's Ctrl+C event, never as a key record;
the other keys come as key records.
"""

import os
import re
import shutil
import sys
import tempfile
import time
import unittest

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, TESTS)
import filters  # noqa: E402
import runs  # noqa: E402
import tmux  # noqa: E402
import wine  # noqa: E402
from runs import BANNER_ROWS, BREAK, COPIED_ROW, PROMPT  # noqa: E402

BUILD = os.environ.get("RULEPORT_BUILD", "build-windows")
PROGRAM = os.path.abspath(os.path.join(BUILD, "ruleport.exe"))
DEMO = os.path.abspath(os.path.join(BUILD, "screen_demo.exe"))
WIDTH, HEIGHT = 80, 25
# Enough rules that a run under wine is still converting while a test
# presses its keys, whatever the machine.
LONG_RUN = 1000000
MARKS_THEN_BREAK = r"^\*+" + re.escape(BREAK) + "$"
# Under wine a key during a long run can hold all of the program's threads
# in calls to the wine server for many seconds (most often in a fresh
# prefix); what follows a key is waited for this long.
AFTER_KEY_TIMEOUT = 60
# How long a program started in the pane may take to draw its first text:
# a wine program that starts while the server is busy with another can
# wait that long before its first cell.
START_TIMEOUT = 90

_long_file = None


def windows_path(path):
    """path as the Windows program names it: wine's drive Z: is the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def long_filter_file():
    """A filter file of LONG_RUN rules, written once for all the tests."""
    global _long_file
    if _long_file is None:
        folder = tempfile.mkdtemp(prefix="rp-wine-long-")
        _long_file = os.path.join(folder, "filters.pce")
        filters.write(_long_file, LONG_RUN)
    return _long_file


def lines(pane, width=WIDTH):
    """The pane's text with each row that reaches the last column joined
    with the next: the console wraps its output there itself, which the
    terminal does not know."""
    joined = []
    going_on = False
    for row in pane.capture():
        if going_on:
            joined[-1] += row
        else:
            joined.append(row)
        going_on = len(row) == width
    return joined


def setUpModule():
    """Measured here: in a fresh prefix, the first keys during a long run
    can hold the console (and so the program) for a minute or more; later
    ones never do. One such run first, with time to spare, then the tests."""
    if tmux.unavailable() or skip_reason():
        return
    work = tempfile.mkdtemp(prefix="rp-wine-warm-")
    try:
        variables = WineTerminalCase.variables()
        argv = [wine.WINE, PROGRAM, windows_path(long_filter_file())]
        with tmux.Pane(argv, env=variables, cwd=work) as pane:
            pane.wait_for_text("*" * WIDTH, timeout=120)
            pane.send_keys("x", "C-c")
            pane.wait_for_text(PROMPT, timeout=300)
            pane.send_keys("x")
            pane.wait_for_end(timeout=120)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def tearDownModule():
    if _long_file is not None:
        shutil.rmtree(os.path.dirname(_long_file), ignore_errors=True)


class WineTerminalCase(runs.TerminalCase):
    """A Windows program in a pane, under the wine prefix of the tests."""

    @staticmethod
    def variables():
        """The environment of a program in a pane: the prefix, glyphs."""
        variables = wine.environment(os.environ["WINEPREFIX"], base={})
        variables.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        return variables

    def pane(self, argv, cwd, env=None, width=WIDTH, height=HEIGHT):
        variables = self.variables()
        variables.update(env or {})
        return super().pane([wine.WINE] + argv, cwd, env=variables, width=width, height=height)

    def run_pane(self, argv, cwd=None, env=None, width=WIDTH, height=HEIGHT):
        return self.pane(argv, cwd or self.scratch(), env, width, height)

    def wait_for_end(self, pane):
        return pane.wait_for_end(timeout=60)


class ScreenDemoTest(WineTerminalCase):
    def test_cells_while_running_and_the_console_after_the_end(self):
        pane = self.run_pane([DEMO, "wait"])
        rows = pane.wait_for_text("waiting", timeout=START_TIMEOUT)
        # More lines than the text area holds: it scrolled, the last row
        # kept what was put there before; the German letters and the bytes
        # below 20h show as the PC's glyphs.
        self.assertEqual(rows[0], "line 10")
        self.assertEqual(rows[HEIGHT - 6], "line %d" % (HEIGHT + 4))
        self.assertEqual(rows[HEIGHT - 5], "Grüße äöü ÄÖÜ")
        self.assertEqual(rows[HEIGHT - 4], "☺☻♥⌂")
        self.assertEqual(rows[HEIGHT - 3], "*" * WIDTH)
        self.assertEqual(rows[HEIGHT - 2], "*****waiting")
        self.assertEqual(rows[HEIGHT - 1], "last row stays")
        self.assertFalse(pane.cursor_flag(), "cursor visible while the program runs")

        pane.send_keys("x")
        self.assertEqual(self.wait_for_end(pane), 0)
        # The console line starts the next row: the whole screen scrolls,
        # as the system's own output does.
        rows = pane.capture()
        self.assertEqual(rows[HEIGHT - 3], "*****waiting key read")
        self.assertEqual(rows[HEIGHT - 2], "Datei bereits geöffnet")
        self.assert_terminal_as_found(pane)

    def test_every_end_leaves_the_console_as_found(self):
        # (mode, key pressed while it waits, exit status, text shown)
        cases = [
            ("end", None, 0, "Datei bereits geöffnet"),
            ("wait", "C-c", 1, "*****waiting*Unterbrochen*"),
            ("crash", None, 255, "ruleport: ended by exception C0000005"),
            ("divide", None, 1, "divide error"),
            ("overflow", None, 1, "stack overflow"),
        ]
        for mode, key, status, text in cases:
            with self.subTest(mode=mode, key=key):
                pane = self.run_pane([DEMO, mode])
                if key:
                    pane.wait_for_text("waiting", timeout=START_TIMEOUT)
                    pane.send_keys(key)
                self.assertEqual(self.wait_for_end(pane), status)
                rows = pane.wait_for_text(text)
                # The system's output goes on behind the program's.
                at = [n for n, row in enumerate(rows) if text in row][0]
                self.assertEqual(rows[at - 1][:5], "*****")
                self.assert_terminal_as_found(pane)

    def test_keys_arrive_as_the_pc_combinations_they_stand_for(self):
        pane = self.run_pane([DEMO, "keys"], width=200)
        pane.wait_for_text("keys:", timeout=START_TIMEOUT)
        # The console gives Ctrl, Alt and Shift as keys of their own. Under
        # wine Ctrl+C is the console's event, even with Alt held, and ends
        # the wait; the ends test has it.
        pane.send_keys("a", "C-s", "C-p", "M-x", "IC", "F9", "C-IC", "M-F9", "Escape")
        time.sleep(0.5)
        pane.send_keys("C-a", "Tab", "Enter", "BSpace", "é", "q")
        self.assertEqual(self.wait_for_end(pane), 0)
        shown = [r for r in pane.capture() if r.startswith("keys:")]
        self.assertEqual(shown, ["keys: " + " ".join([
            "Other", "Ctrl ctrl", "NumLock ctrl", "Ctrl ctrl", "PrintScreen ctrl",
            "Alt alt", "Other alt", "Insert", "F9", "Ctrl ctrl", "Insert ctrl",
            "Alt alt", "F9 alt", "Other", "Ctrl ctrl", "Other ctrl", "Other", "Other",
            "Other", "Other", "Other"])])

    def test_another_size_gives_the_screen_size(self):
        width, height = 132, 43
        pane = self.run_pane([DEMO, "wait"], width=width, height=height)
        rows = pane.wait_for_text("waiting", timeout=START_TIMEOUT)
        self.assertEqual(rows[height - 1], "last row stays")
        self.assertEqual(rows[0], "line 10")
        self.assertEqual(rows[height - 3], "*" * width)
        pane.send_keys("x")
        self.assertEqual(self.wait_for_end(pane), 0)
        self.assert_terminal_as_found(pane, height)


class RunTest(WineTerminalCase):
    def test_rows_of_marks_and_the_count_line(self):
        # (rules, pane size, the rows from row 5 on: marks, then the count line)
        cases = [
            (0, (WIDTH, HEIGHT), ["", "0 rules."]),
            (80, (WIDTH, HEIGHT), ["*" * 80, "80 rules."]),
            (100, (WIDTH, HEIGHT), ["*" * 80, "*" * 20, "100 rules."]),
            (300, (132, 43), ["*" * 132, "*" * 132, "*" * 36, "300 rules."]),
        ]
        for rules, (width, height), rows in cases:
            with self.subTest(rules=rules, size=(width, height)):
                work = self.scratch()
                filters.write(os.path.join(work, "filters.pce"), rules)
                pane = self.pane([PROGRAM, "filters.pce"], work, width=width, height=height)
                self.assertEqual(self.wait_for_end(pane), 0)
                # The terminal may take wine's last output a moment after
                # the program has ended.
                pane.wait_for_text(rows[-1])
                screen = pane.wait_for_text(BANNER_ROWS[0][:width])
                self.assertEqual(screen[:3], [row[:width] for row in BANNER_ROWS])
                self.assertEqual(screen[3].strip(), COPIED_ROW)
                self.assertEqual(screen[4:4 + len(rows)], rows)
                self.assertEqual(screen[4 + len(rows):], [""] * (height - 4 - len(rows)))
                self.assertEqual(pane.cursor(), (1, 5 + len(rows)))
                self.assert_terminal_as_found(pane, height)

    def test_a_fatal_error_shows_its_message_and_waits_for_a_key(self):
        work = self.scratch()
        pane = self.pane([PROGRAM, "missing.pce"], work)
        pane.wait_for_text(PROMPT, timeout=START_TIMEOUT)
        self.assert_still_waiting(pane, "the prompt")
        text = lines(pane)
        self.assertEqual(text[:3], BANNER_ROWS)
        self.assertRegex(text[5], runs.location("Datei nicht gefunden"))
        self.assertEqual(text[6:8], ["", PROMPT])
        # The keyboard watch takes these: they do not answer it.
        for key in ["C-c", "C-s"]:
            pane.send_keys(key)
            self.assert_still_waiting(pane, key + " at the prompt")
        pane.send_keys("x")
        self.assertEqual(self.wait_for_end(pane), 1)
        self.assertNotIn("x", "".join(lines(pane)[8:]))
        self.assertEqual(os.listdir(work), [])
        self.assert_terminal_as_found(pane)


class CopyTest(WineTerminalCase):
    """Keys typed while the interpreter copies: they belong to it."""

    def slow_copy(self, work, env=None):
        """ruleport.exe on work/filters.pce with wine's cmd.exe as the
        interpreter, which pings for three seconds after the copy (the
        command line comes from a batch file, as it stands). Returns the
        pane once the interpreter pings."""
        batch = os.path.join(work, "RUN.BAT")
        lines = ["set ComSpec=", "set COMSPEC=C:\\windows\\system32\\cmd.exe",
                 windows_path(PROGRAM) + ' FILTERS.PCE" RULEPORT.FIL & PING 127.0.0.1 & REM X']
        with open(batch, "wb") as f:
            f.write(b"".join(b"@" + line.encode() + b"\r\n" for line in lines))
        pane = self.pane(["cmd.exe", "/c", windows_path(batch)], work, env=env)
        pane.wait_for_text("Pinging", timeout=START_TIMEOUT)
        return pane

    def test_keys_typed_during_the_copy_are_dropped(self):
        # Ctrl+P and Ctrl+S would switch the echo on and hold the run, were
        # they read once the program takes the console back.
        work = self.scratch()
        filters.write(os.path.join(work, "filters.pce"), 100)
        printer = os.path.join(work, "printer")
        pane = self.slow_copy(work, env={"LPT1": windows_path(printer)})
        pane.send_keys("C-p", "C-s", "x")
        self.assertEqual(self.wait_for_end(pane), 0)
        self.assertIn("100 rules.", pane.capture())
        self.assertFalse(os.path.exists(printer), "a Ctrl+P typed during the copy acted")
        rows, cut = filters.parse_table(self.read(work, "RULEPORT.CSV"))
        self.assertEqual(rows, [filters.expected_row(n) for n in range(100)])
        self.assert_terminal_as_found(pane)

    def test_a_key_typed_during_the_copy_does_not_answer_the_prompt(self):
        # A working copy that begins with Ctrl-Z: error 62 after the copy.
        work = self.scratch()
        with open(os.path.join(work, "filters.pce"), "wb") as f:
            f.write(b"\x1arule R\r\n")
        pane = self.slow_copy(work)
        pane.send_keys("x", "y")
        pane.wait_for_text(PROMPT, timeout=AFTER_KEY_TIMEOUT)
        # (The message is wider than the row, which may end in its blank.)
        self.assertIn("Eingabe nach Dateiende in Zeile", "".join(pane.capture()))
        self.assert_still_waiting(pane, "the prompt")
        pane.send_keys("z")
        self.assertEqual(self.wait_for_end(pane), 1)
        self.assert_terminal_as_found(pane)

    def test_ctrl_c_during_the_copy_stops_the_project_interpreter(self):
        # The console's Ctrl+C event reaches the interpreter, which removes
        # its partial copy and ends with a failure: the run ends with
        # "Datei nicht gefunden" and the older working copy stays as it was.
        # A large sparse filter file keeps the copy going long enough.
        work = self.scratch()
        stale = b"stale working copy\r\n"
        with open(os.path.join(work, "RULEPORT.FIL"), "wb") as f:
            f.write(stale)
        big = os.path.join(self.scratch(), "big.pce")
        with open(big, "wb") as f:
            f.truncate(3 << 30)
        pane = self.pane([PROGRAM, windows_path(big)], work)

        def copying():
            return any(name.endswith(".tmp") and runs.size(os.path.join(work, name)) > 0
                       for name in os.listdir(work))
        self.wait_until(copying, "the copy never starts", timeout=START_TIMEOUT)
        pane.send_keys("C-c")
        pane.wait_for_text(PROMPT, timeout=AFTER_KEY_TIMEOUT)
        text = [line for line in lines(pane) if line]
        self.assertEqual(text[:3], BANNER_ROWS)
        self.assertRegex(text[-2], runs.location("Datei nicht gefunden"))
        pane.send_keys("x")
        self.assertEqual(self.wait_for_end(pane), 1)
        self.assertEqual(sorted(os.listdir(work)), ["RULEPORT.FIL"])
        self.assertEqual(self.read(work, "RULEPORT.FIL"), stale)
        self.assert_terminal_as_found(pane)


class RedirectedTest(WineTerminalCase):
    """Standard output to a file or a pipe, from a shell in the pane."""

    def shell_pane(self, command, argv, cwd, env=None):
        variables = self.variables()
        variables.update(env or {})
        return runs.TerminalCase.pane(self, ["/bin/sh", "-c", command, wine.WINE] + argv, cwd,
                                      env=variables)

    def test_output_to_a_file_still_clears_the_console(self):
        # What stood on the console before the run is gone: the clear works
        # on the console, while the screen's text goes to the file.
        work = self.scratch()
        filters.write(os.path.join(work, "filters.pce"), 2)
        command = 'printf "before the run\\n"; exec "$0" "$@" >screen.out'
        pane = self.shell_pane(command, [PROGRAM, "filters.pce"], work)
        self.assertEqual(self.wait_for_end(pane), 0)
        self.assertEqual(pane.capture(), [""] * HEIGHT)
        self.assertEqual(pane.cursor(), (1, 1))
        self.assertIn(b"\r\n**\r\n2 rules.\r\n", self.read(work, "screen.out"))
        self.assert_terminal_as_found(pane)

    def test_output_to_a_pipe_leaves_the_console_to_the_other_end(self):
        # No clear and no keys of the program's own: Ctrl+S holds nothing,
        # Ctrl+P prints nothing; the console's Ctrl+C is the break, with no
        # prompt, since the console is not interactive.
        work = self.scratch()
        printer = os.path.join(work, "printer")
        table = os.path.join(work, "RULEPORT.CSV")
        # The terminal is in its own mode: Ctrl+C is SIGINT for the pane's
        # processes, which wine makes the console's Ctrl+C event. The
        # shells wait on, and the reader at the other end ignores it, as a
        # pager does.
        command = ('trap : INT; printf "before the run\\n";'
                   ' { trap : INT; "$0" "$@"; echo $? >status; } | (trap "" INT; exec cat >screen.out);'
                   ' while :; do sleep 1; done')
        pane = self.shell_pane(command, [PROGRAM, windows_path(long_filter_file())], work,
                               env={"LPT1": windows_path(printer)})
        self.wait_until(lambda: runs.size(table) > 0, "the run never converts",
                        timeout=START_TIMEOUT)
        for key in ["C-s", "C-p"]:
            pane.send_keys(key)
            self.assert_grows(table, key)
        self.assertFalse(os.path.exists(printer), "the printer echo is on")
        pane.send_keys("C-c")
        status = os.path.join(work, "status")
        self.wait_until(lambda: runs.size(status) > 0, "Ctrl+C does not end the run",
                        timeout=AFTER_KEY_TIMEOUT)
        self.assertEqual(self.read(work, "status"), b"1\n")
        out = self.read(work, "screen.out")
        self.assertRegex(out, rb"\*" + re.escape(BREAK.encode()) + rb"$")
        self.assertEqual(pane.capture()[0], "before the run")
        rows, cut = filters.parse_table(self.read(work, "RULEPORT.CSV"))
        self.assertEqual(rows, [filters.expected_row(n) for n in range(len(rows))])


class LongRunTest(WineTerminalCase):
    def start(self, env=None):
        """A run of LONG_RUN rules, converting when this returns."""
        self.work = self.scratch()
        self.table = os.path.join(self.work, "RULEPORT.CSV")
        pane = self.pane([PROGRAM, windows_path(long_filter_file())], self.work, env=env)
        pane.wait_for_text("*" * WIDTH, timeout=60)
        return pane

    def grows(self, path, what):
        before = runs.size(path)
        self.wait_until(lambda: runs.size(path) > before, what + ": %s does not grow" % path,
                        timeout=AFTER_KEY_TIMEOUT)

    def break_and_end(self, pane):
        """Ctrl+C: the break behind the marks, the prompt that waits for a
        key, exit status 1, a table of whole rows and fields."""
        self.assertFalse(pane.ended(), "the run ended before Ctrl+C")
        pane.send_keys("C-c")
        pane.wait_for_text(PROMPT, timeout=AFTER_KEY_TIMEOUT)
        text = [line for line in lines(pane) if line]
        self.assertRegex(text[-2], MARKS_THEN_BREAK)
        self.assertEqual(text[-1], PROMPT)
        self.assert_still_waiting(pane, "the prompt")
        pane.send_keys("x")
        self.assertEqual(self.wait_for_end(pane), 1)
        self.assert_terminal_as_found(pane)
        rows, cut = filters.parse_table(self.read(self.work, "RULEPORT.CSV"))
        self.assertLess(len(rows), LONG_RUN)
        self.assertEqual(rows, [filters.expected_row(n) for n in range(len(rows))])
        self.assertEqual(cut, filters.expected_row(len(rows))[:len(cut)])
        return rows

    def test_the_text_area_scrolls_and_never_the_last_row(self):
        pane = self.start()
        looks = 0
        shown = BANNER_ROWS + [COPIED_ROW, ""]
        while True:
            # The cursor before the screen: a screen without the count line
            # was taken while the run went on.
            hidden = not pane.cursor_flag()
            screen = pane.capture()
            if any(row.endswith(" rules.") for row in screen):
                break
            self.assertEqual(screen[HEIGHT - 1], "", "the last row was written")
            for row in screen[:HEIGHT - 1]:
                self.assertTrue(row.strip() in shown or row == "*" * len(row), row)
            self.assertTrue(hidden, "cursor visible during the run")
            looks += 1
        self.assertGreater(looks, 0)
        self.assertEqual(self.wait_for_end(pane), 0)
        screen = pane.capture()
        at = screen.index("%d rules." % LONG_RUN)
        self.assertEqual(screen[:at], ["*" * WIDTH] * at)
        self.assertEqual(screen[at + 1:], [""] * (HEIGHT - at - 1))
        self.assert_terminal_as_found(pane)

    def test_ctrl_c_ends_the_run_with_whole_rows_in_the_table(self):
        pane = self.start()
        # Keys typed ahead go to the keyboard buffer, which the prompt clears.
        pane.send_keys("abc", literal=True)
        self.break_and_end(pane)
        self.assertNotIn("abc", "".join(lines(pane)))

    def test_ctrl_s_holds_the_run_until_a_key_that_nobody_sees(self):
        pane = self.start()
        pane.send_keys("C-s")
        self.assert_held(self.table, "Ctrl+S")
        screen = pane.capture()
        self.assertFalse(pane.ended())
        self.assertEqual(pane.capture(), screen)
        pane.send_keys("q")
        self.grows(self.table, "q")
        self.assertNotIn("q", "".join(lines(pane)))
        self.break_and_end(pane)

    def test_ctrl_p_copies_the_marks_to_the_printer_that_lpt1_names(self):
        printer = os.path.join(self.scratch(), "printer")
        pane = self.start(env={"LPT1": windows_path(printer)})
        self.assertFalse(os.path.exists(printer))
        pane.send_keys("C-p")
        # A whole row of marks and the start of the next, each mark a write
        # of its own.
        def rows_printed():
            with open(printer, "rb") as f:
                return f.read().count(b"\r\n")
        self.wait_until(lambda: os.path.exists(printer) and rows_printed() >= 2,
                        "Ctrl+P: no row of marks printed", timeout=AFTER_KEY_TIMEOUT)
        self.assertFalse(pane.ended(), "\n".join(pane.capture()))
        self.break_and_end(pane)
        self.assert_printed_marks(printer)

    def test_a_printer_that_cannot_be_written_ends_the_run(self):
        # Wine opens a FIFO with no reader and fills it: then it takes
        # nothing, a printer that is not ready after five seconds.
        for name, make, message in runs.PRINTER_FAILURES:
            with self.subTest(name):
                printer = make(self.scratch())
                pane = self.start(env={"LPT1": windows_path(printer)})
                pane.send_keys("C-p")
                pane.wait_for_text(PROMPT, timeout=AFTER_KEY_TIMEOUT)
                self.assert_failed_echo([line for line in lines(pane) if line], message)
                pane.send_keys("x")
                self.assertEqual(self.wait_for_end(pane), 1)
                self.assert_terminal_as_found(pane)

def skip_reason():
    if not os.path.exists(PROGRAM) or not os.path.exists(DEMO):
        return "no ruleport.exe and screen_demo.exe in %s" % BUILD
    if "WINEPREFIX" not in os.environ:
        return "no wine prefix set up (WINEPREFIX)"
    return wine.unavailable()


if __name__ == "__main__":
    reason = skip_reason()
    if reason:
        print("skipped: " + reason, file=sys.stderr)
        sys.exit(77)
    unittest.main()
