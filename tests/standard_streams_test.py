"""A standard output that is a terminal but not the controlling one, a
pipe, and no controlling terminal at all, on a real terminal: the screen
output goes where standard output goes whenever that is not the
controlling terminal, and a pipe leaves the terminal to the pipeline.
(Closed standard streams are among the redirections of ends_test.py.)"""

import os
import select
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import filters  # noqa: E402
import runs  # noqa: E402
from runs import BANNER_ROWS, COPIED_ROW, PROGRAM  # noqa: E402

THREE_RULES = filters.FIRST_LINE + b"\r\n" + b"".join(filters.record(n) for n in range(3))
# The screen output of a run of THREE_RULES as a stream: banner, the
# interpreter's line, the marks and the count line.
STREAM_ROWS = BANNER_ROWS + [COPIED_ROW, "***", "3 rules."]

# The other end of a pipeline, as a pager would be: says so on the
# terminal, starts the program with its output into a pipe, keeps what
# comes into piped.out and ends with the program's status. It takes
# SIGINT itself (with a handler, which the program does not inherit), as
# a pager outlives Ctrl+C.
PIPE_READER = """import signal, subprocess, sys
signal.signal(signal.SIGINT, lambda *_: None)
print("reader ready", flush=True)
program = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE)
with open("piped.out", "wb") as out:
    for piece in iter(lambda: program.stdout.read1(65536), b""):
        out.write(piece)
sys.exit(program.wait())
"""


class StandardStreamsTest(runs.TerminalCase):
    def work_with_rules(self):
        work = self.scratch()
        with open(os.path.join(work, "filters.pce"), "wb") as f:
            f.write(THREE_RULES)
        return work

    def shown(self, pane):
        return [row for row in runs.lines(pane) if row]

    def test_without_a_controlling_terminal_the_output_is_the_stream(self):
        setsid = shutil.which("setsid")
        if not setsid:
            self.skipTest("no setsid")
        work = self.work_with_rules()
        pane = self.pane([setsid, "-w", PROGRAM, "filters.pce"], cwd=work)
        self.assertEqual(pane.wait_for_end(), 0)
        self.assertEqual([row.strip() for row in self.shown(pane)], STREAM_ROWS)

    def test_output_to_another_terminal_is_the_stream(self):
        controller, other = os.openpty()
        self.addCleanup(os.close, controller)
        name = os.ttyname(other)
        work = self.work_with_rules()
        pane = self.pane(["/bin/sh", "-c", 'exec "$0" "$@" >' + name, PROGRAM, "filters.pce"],
                         cwd=work)
        os.close(other)
        status = pane.wait_for_end()
        received = b""
        while select.select([controller], [], [], 0.2)[0]:
            try:
                piece = os.read(controller, 65536)
            except OSError:
                break
            if not piece:
                break
            received += piece
        self.assertEqual(status, 0, received)
        rows = [row.strip() for row in received.decode().split("\r\n") if row.strip()]
        self.assertEqual(rows, STREAM_ROWS)
        # The controlling terminal shows none of it.
        shown = "\n".join(self.shown(pane))
        self.assertNotIn("3 rules.", shown)
        self.assertNotIn(BANNER_ROWS[0], shown)
        self.assert_terminal_as_found(pane)


    def test_output_to_a_pipe_leaves_the_terminal_to_the_pipeline(self):
        # No clear, no mode change, no hidden cursor, no keys of its own:
        # Ctrl+S and Ctrl+P are nothing to it, and the terminal's Ctrl+C,
        # as SIGINT, is the break.
        work = self.scratch()
        feed = filters.EndlessFilterFile(work)
        printer = os.path.join(work, "printer")
        pane = self.pane([sys.executable, "-c", PIPE_READER, PROGRAM, "filters.pce"], cwd=work,
                         env={"COMSPEC": runs.NO_COPY, "LPT1": printer})
        feed.open()
        self.addCleanup(feed.close)
        feed.flow()
        table = os.path.join(work, "RULEPORT.CSV")
        self.assert_grows(table, "the run converts")
        self.assertEqual(pane.stty_now(), pane.stty_before())
        self.assertTrue(pane.cursor_flag(), "the cursor is hidden")
        self.assertEqual(self.shown(pane), ["reader ready"])
        pane.send_keys("C-s")
        pane.send_keys("C-p")
        self.assert_grows(table, "after Ctrl+S")
        pane.send_keys("C-q")
        pane.send_keys("C-c")
        self.assertEqual(pane.wait_for_end(), 1)
        self.assertTrue(self.read(work, "piped.out").endswith(runs.BREAK.encode()))
        self.assertFalse(os.path.exists(printer))
        self.assertNotIn(runs.PROMPT, "".join(self.shown(pane)))
        self.assert_terminal_as_found(pane)


if __name__ == "__main__":
    runs.require_program()
    unittest.main()
