"""The whole program on a real terminal: ruleport in an 80x25 tmux pane.

What the user sees of a run (the banner, the interpreter's line, the rows
of marks and the count line), of a fatal error and of the stop after "Rule
wrong", that the continue prompt waits for a key, and that every end leaves
the terminal as it was found: cursor visible, no scroll region, the same
terminal mode. While a run goes on the text area scrolls, the last row
stays blank, and the marks of the records read so far are shown while the
next read waits. Other screen sizes, and an interpreter that leaves the
cursor on the last row, move the rows as the screen writer says.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import filters  # noqa: E402
import runs  # noqa: E402
from runs import HEIGHT, PROGRAM, WIDTH  # noqa: E402


class NormalRunTest(runs.TerminalCase):
    def test_rows_of_marks_and_the_count_line(self):
        # (rules, the rows from row 5 on: marks, then the count line)
        cases = [
            (0, ["", "0 rules."]),
            (1, ["*", "1 rules."]),
            (79, ["*" * 79, "79 rules."]),
            (80, ["*" * 80, "80 rules."]),
            (100, ["*" * 80, "*" * 20, "100 rules."]),
            (160, ["*" * 80, "*" * 80, "160 rules."]),
        ]
        for rules, rows in cases:
            with self.subTest(rules=rules):
                work = self.scratch()
                filters.write(os.path.join(work, "filters.pce"), rules)
                pane = self.pane([PROGRAM, "filters.pce"], cwd=work)
                self.assertEqual(pane.wait_for_end(), 0)
                screen = pane.capture()
                self.assertEqual(screen[:3], runs.BANNER_ROWS)
                self.assertEqual(screen[3].strip(), runs.COPIED_ROW)
                self.assertEqual(screen[4:4 + len(rows)], rows)
                self.assertEqual(screen[4 + len(rows):], [""] * (HEIGHT - 4 - len(rows)))
                self.assertEqual(pane.cursor(), (1, 5 + len(rows)))
                self.assert_terminal_as_found(pane)

    def test_the_screen_size_at_the_start_decides_the_rows_of_marks(self):
        for width, height in [(40, 10), (132, 43)]:
            with self.subTest(size=(width, height)):
                work = self.scratch()
                rules = 2 * width + 20
                filters.write(os.path.join(work, "filters.pce"), rules)
                pane = self.pane([PROGRAM, "filters.pce"], cwd=work, width=width, height=height)
                self.assertEqual(pane.wait_for_end(), 0)
                screen = pane.capture()
                at = screen.index("%d rules." % rules)
                self.assertEqual(screen[at - 3:at], ["*" * width, "*" * width, "*" * 20])
                self.assertEqual(screen[at + 1:], [""] * (height - at - 1))
                self.assert_terminal_as_found(pane, height)

    def test_output_goes_on_above_the_last_row_where_the_interpreter_left_it(self):
        # The interpreter scrolls the whole screen and leaves the cursor on
        # the last row, outside the text area: the text area scrolls once and
        # the marks begin on its bottom row.
        work = self.scratch()
        filters.write(os.path.join(work, "filters.pce"), 3)
        interpreter = os.path.join(runs.TESTS, "chatty_interpreter.sh")
        pane = self.pane([PROGRAM, "filters.pce"], cwd=work,
                         env={"COMSPEC": interpreter, "RULEPORT_SHELL": runs.SHELL})
        self.assertEqual(pane.wait_for_end(), 0)
        screen = pane.capture()
        self.assertEqual(screen[HEIGHT - 6], "interpreter line 30")
        self.assertEqual(screen[HEIGHT - 5].strip(), runs.COPIED_ROW)
        self.assertEqual(screen[HEIGHT - 4:], ["***", "3 rules.", "", ""])
        self.assert_terminal_as_found(pane)

    def test_marks_show_while_the_run_waits_for_its_input(self):
        # A working copy on a slow drive: the marks of the records read so
        # far reach the terminal while the next read waits.
        work = self.scratch()
        pane, feed = self.endless_run(work, flowing=False)
        # (records put, the rows of marks from row 4 on)
        for records, rows in [(10, ["*" * 10]), (90, ["*" * WIDTH, "*" * 20])]:
            feed.put(records)
            self.wait_until(lambda: pane.capture()[3:3 + len(rows)] == rows,
                            lambda: "%d marks shown:\n%s" % (feed.written,
                                                             "\n".join(pane.capture())),
                            timeout=5)
        feed.close()
        self.assertEqual(pane.wait_for_end(), 0)
        self.assertEqual(pane.capture()[5], "100 rules.")

    def test_a_long_run_scrolls_the_text_area_and_never_the_last_row(self):
        work = self.scratch()
        pane, feed = self.endless_run(work)
        # Look at it again and again while the marks scroll through the area.
        looks = 0
        deadline = time.monotonic() + 20
        while looks < 10 or feed.written < 500 * WIDTH:
            self.assertLess(time.monotonic(), deadline, "the run does not go on")
            screen = pane.capture()
            self.assertFalse(pane.ended(), "\n".join(screen))
            self.assertEqual(screen[HEIGHT - 1], "", "the last row was written")
            self.assertEqual(pane.scroll_region(), (0, HEIGHT - 2))
            self.assertFalse(pane.cursor_flag(), "cursor visible during the run")
            looks += 1
            time.sleep(0.02)
        self.assertNotEqual(pane.stty_now(), pane.stty_before(), "not in the run's mode")

        feed.stop()
        feed.close()
        self.assertEqual(pane.wait_for_end(), 0)
        screen = pane.capture()
        count = "%d rules." % feed.written
        self.assertIn(count, screen)
        at = screen.index(count)
        self.assertEqual(screen[at - 1], "*" * (feed.written % WIDTH or WIDTH))
        self.assertEqual(screen[:at - 1], ["*" * WIDTH] * (at - 1))
        self.assertEqual(screen[at + 1:], [""] * (HEIGHT - at - 1))
        self.assert_terminal_as_found(pane)

    def test_output_to_a_file_still_clears_the_display(self):
        # What stood on the terminal before the run is gone: the clear works
        # on the display, while the screen's text goes to the file.
        work = self.scratch()
        filters.write(os.path.join(work, "filters.pce"), 2)
        command = 'printf "before the run\\n"; exec "$0" "$@" >screen.out'
        pane = self.pane(["/bin/sh", "-c", command, PROGRAM, "filters.pce"], cwd=work)
        self.assertEqual(pane.wait_for_end(), 0)
        self.assertEqual(pane.capture(), [""] * HEIGHT)
        self.assertEqual(pane.cursor(), (1, 1))
        self.assertIn(b"\r\n**\r\n2 rules.\r\n", self.read(work, "screen.out"))
        self.assert_terminal_as_found(pane)


class FatalEndTest(runs.TerminalCase):
    def test_a_fatal_error_shows_its_message_and_waits_for_a_key(self):
        # (case, COMSPEC, what stands between the banner and the message,
        # the message)
        cases = [
            ("a missing filter file", None,
             ["Datei nicht gefunden - MISSING.PCE", ""], "Datei nicht gefunden"),
            ("COMSPEC naming a missing file", "C:\\NO\\SUCH\\COMMAND.COM",
             [""], "Unzulässiger Funktionsaufruf"),
        ]
        for name, comspec, between, message in cases:
            with self.subTest(name):
                work = self.scratch()
                env = {"COMSPEC": comspec} if comspec else None
                pane = self.pane([PROGRAM, "missing.pce"], cwd=work, env=env)
                pane.wait_for_text(runs.PROMPT)
                self.assert_still_waiting(pane, "the prompt")
                text = runs.lines(pane)
                self.assertEqual(text[:3], runs.BANNER_ROWS)
                self.assertEqual([line.strip() for line in text[3:3 + len(between)]], between)
                at = 3 + len(between)
                self.assertRegex(text[at], runs.location(message))
                self.assertEqual(text[at + 1:at + 3], ["", runs.PROMPT])
                # The keyboard watch takes these: they do not answer it.
                for key in ["C-c", "C-s"]:
                    pane.send_keys(key)
                    self.assert_still_waiting(pane, key + " at the prompt")
                pane.send_keys("x")
                self.assertEqual(pane.wait_for_end(), 1)
                self.assertNotIn("x", "".join(runs.lines(pane)[at + 2:]))
                self.assert_terminal_as_found(pane)

    def test_a_file_size_limit_is_a_full_disk_and_the_prompt_waits(self):
        # The table's write over `ulimit -f` comes back short: error 61. The
        # signal of the limit belongs to that write and is no request to end,
        # so the continue prompt still waits for its key.
        work = self.scratch()
        filters.write(os.path.join(work, "RULEPORT.FIL"), 200)
        command = 'ulimit -f 8 && exec "$0" "$@"'  # 4 KB or 8 KB, by the shell's block
        pane = self.pane(["/bin/sh", "-c", command, PROGRAM, "filters.pce"], cwd=work,
                         env={"COMSPEC": runs.NO_COPY})
        pane.wait_for_text(runs.PROMPT)
        text = [line for line in runs.lines(pane) if line]
        self.assertRegex(text[-2], runs.location("Diskette/Festplatte voll"))
        self.assert_still_waiting(pane, "the prompt")
        pane.send_keys("x")
        self.assertEqual(pane.wait_for_end(), 1)
        self.assert_terminal_as_found(pane)
        # The table keeps what fitted.
        table = self.read(work, "RULEPORT.CSV")
        whole = filters.HEADER + b"".join(
            b";".join(b'"%s"' % field for field in filters.expected_row(n)) + b"\r\n"
            for n in range(200))
        self.assertIn(len(table), (4096, 8192))
        self.assertEqual(table, whole[:len(table)])

    def test_rule_wrong_stops_the_run_after_the_marks(self):
        # (marks before the wrong line, the rows that show them and the text)
        cases = [
            (3, ["***Rule wrong"]),
            (70, ["*" * 70 + "Rule wrong"]),
            (71, ["*" * 71, "Rule wrong"]),
        ]
        for rules, rows in cases:
            with self.subTest(rules=rules):
                work = self.scratch()
                filters.write(os.path.join(work, "filters.pce"), rules, tail=b"Rule x\r\n")
                pane = self.pane([PROGRAM, "filters.pce"], cwd=work)
                screen = pane.wait_for_text(runs.PROMPT)
                self.assertEqual(screen[3].strip(), runs.COPIED_ROW)
                after = screen[4:]
                self.assertEqual(after[:len(rows)], rows)
                self.assertEqual(after[len(rows):len(rows) + 2], ["", ""])
                self.assertRegex(after[len(rows) + 2], runs.location("STOP"))
                self.assertEqual(after[len(rows) + 3:len(rows) + 5], ["", runs.PROMPT])
                self.assert_still_waiting(pane, "the prompt")
                pane.send_keys("x")
                self.assertEqual(pane.wait_for_end(), 1)
                self.assert_terminal_as_found(pane)
                rows_written, cut = filters.parse_table(self.read(work, "RULEPORT.CSV"))
                self.assertEqual(rows_written, [filters.expected_row(n) for n in range(rules)])
                self.assertEqual(cut, [])


if __name__ == "__main__":
    runs.require_program()
    unittest.main()
