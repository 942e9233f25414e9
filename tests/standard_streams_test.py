"""A standard output that is a terminal but not the controlling one, and no
controlling terminal at all, on a real terminal: the screen output goes
where standard output goes whenever that is not the controlling terminal.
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


if __name__ == "__main__":
    runs.require_program()
    unittest.main()
