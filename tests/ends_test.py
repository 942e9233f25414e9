"""How a run ends, seen from outside: the exact bytes on a redirected
standard output for each end, the signals that end a run, and the terminal
that every end leaves as it was found.

Runs with redirected output have standard input from /dev/null, standard
output to a file and no controlling terminal, so the screen writer's stream
and the console's messages go to that file byte for byte, in code page 437,
and no continue prompt is shown. The runs that signals end read an endless
working copy (filters.EndlessFilterFile), so the signal always reaches a run
that is still converting.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import filters  # noqa: E402
import runs  # noqa: E402
from runs import BANNER, PROGRAM, WIDTH  # noqa: E402

LOCATION = runs.LOCATION.encode()


def marks(count):
    """The redirected stream of `count` progress marks: a line end before
    every mark that does not fit in a row of 80."""
    rows = [b"*" * WIDTH] * (count // WIDTH)
    if count % WIDTH:
        rows.append(b"*" * (count % WIDTH))
    return b"\r\n".join(rows)


def ended(pid):
    """Whether the process pid (not a child of ours) has ended."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(") ", 1)[1].startswith("Z")
    except FileNotFoundError:
        return True


class RedirectedRun:
    """The program with its output to a file, started in `directory`."""

    def __init__(self, directory, argument, comspec=None, env=None):
        self.output = os.path.join(directory, "screen.out")
        env = dict(os.environ, **(env or {}))
        if comspec:
            env["COMSPEC"] = comspec
        with open(self.output, "wb") as out:
            self.process = subprocess.Popen(
                [PROGRAM, argument], cwd=directory, env=env, stdin=subprocess.DEVNULL,
                stdout=out, stderr=subprocess.PIPE, start_new_session=True)

    def wait(self):
        try:
            _, self.errors = self.process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError("the program did not end")
        with open(self.output, "rb") as f:
            self.screen = f.read()
        return self.process.returncode


class RedirectedEndTest(runs.Case):
    def test_the_whole_output_of_each_end(self):
        wrong = filters.FIRST_LINE + b"\r\n" + b"".join(filters.record(n) for n in range(3))
        many = filters.FIRST_LINE + b"\r\n" + b"".join(filters.record(n) for n in range(100))
        # (case, working copy put in place, COMSPEC, the pattern of the whole
        # output, the exit status). With COMSPEC naming true(1) nothing is
        # copied and the interpreter writes nothing.
        cases = [
            ("normal end", many, runs.NO_COPY,
             re.escape(BANNER + marks(100) + b"\r\n100 rules.\r\n"), 0),
            ("no rules", filters.FIRST_LINE + b"\r\n", runs.NO_COPY,
             re.escape(BANNER + b"\r\n0 rules.\r\n"), 0),
            ("rule wrong", wrong + b"Rule x\r\n", runs.NO_COPY,
             re.escape(BANNER + b"***Rule wrong\r\n\r\n\r\nSTOP") + LOCATION + b"\r\n", 1),
            ("rule wrong after 75 marks", many.split(b"rule r75\r\n")[0] + b"\r\n",
             runs.NO_COPY,
             re.escape(BANNER + marks(75) + b"\r\nRule wrong\r\n\r\n\r\nSTOP") + LOCATION +
             b"\r\n", 1),
            ("no working copy", None, runs.NO_COPY,
             re.escape(BANNER + b"\r\nDatei nicht gefunden") + LOCATION + b"\r\n", 1),
            ("an empty working copy", b"", runs.NO_COPY,
             re.escape(BANNER + b"\r\nEingabe nach Dateiende") + LOCATION + b"\r\n", 1),
            ("data ending inside a record", wrong[:-20], runs.NO_COPY,
             re.escape(BANNER + b"**\r\nEingabe nach Dateiende") + LOCATION + b"\r\n", 1),
            # The project's interpreter reports the failed copy on its own line.
            ("a missing filter file", None, None,
             re.escape(BANNER) + rb"[^\r\n]*MISSING\.PCE\r\n" +
             re.escape(b"\r\nDatei nicht gefunden") + LOCATION + b"\r\n", 1),
            ("COMSPEC naming a missing file", None, "C:\\NO\\SUCH\\COMMAND.COM",
             re.escape(BANNER + b"\r\nUnzul\x84ssiger Funktionsaufruf") + LOCATION + b"\r\n",
             1),
        ]
        for name, working_copy, comspec, pattern, status in cases:
            with self.subTest(name):
                work = self.scratch()
                if working_copy is not None:
                    with open(os.path.join(work, "RULEPORT.FIL"), "wb") as f:
                        f.write(working_copy)
                run = RedirectedRun(work, "missing.pce", comspec=comspec)
                self.assertEqual(run.wait(), status, run.screen)
                self.assertRegex(run.screen, rb"\A" + pattern + rb"\Z")
                self.assertNotIn(runs.PROMPT.encode("cp437"), run.screen)

    def test_int_term_and_hup_end_the_run_with_the_break_end(self):
        for sent in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]:
            with self.subTest(signal=sent.name):
                work = self.scratch()
                feed = filters.EndlessFilterFile(work)
                run = RedirectedRun(work, "filters.pce", comspec=runs.NO_COPY)
                self.addCleanup(run.process.kill)
                feed.open()
                self.addCleanup(feed.close)
                feed.flow()
                table = os.path.join(work, "RULEPORT.CSV")
                self.wait_until(lambda: os.path.exists(table) and
                                os.path.getsize(table) > 100000, "rows are written")
                run.process.send_signal(sent)
                self.assertEqual(run.wait(), 1, run.errors)
                rows, cut = filters.parse_table(self.read(work, "RULEPORT.CSV"))
                self.assertEqual(rows, [filters.expected_row(n) for n in range(len(rows))])
                self.assertEqual(cut, filters.expected_row(len(rows))[:len(cut)])
                # A mark stands for every row begun; a break right after a
                # mark leaves its row without a field.
                shown = [len(rows) + 1] if cut else [len(rows), len(rows) + 1]
                self.assertIn(run.screen, [BANNER + marks(n) + runs.BREAK.encode()
                                           for n in shown], run.screen[-200:])


    def test_a_signal_to_end_while_the_interpreter_runs_ends_both_in_turn(self):
        # The interpreter gets the signal (kill(1) sent it to the program
        # alone), and the break end follows once it has ended: it copies
        # nothing afterwards, and nothing is converted.
        interpreter = os.path.join(runs.TESTS, "slow_interpreter.sh").upper()
        for sent in [signal.SIGTERM, signal.SIGHUP, signal.SIGINT]:
            with self.subTest(signal=sent.name):
                work = self.scratch()
                with open(os.path.join(work, "filters.pce"), "wb") as f:
                    f.write(filters.FIRST_LINE + b"\r\n" + filters.record(0))
                run = RedirectedRun(work, "filters.pce", comspec=interpreter,
                                    env={"RULEPORT_SHELL": runs.SHELL})
                self.addCleanup(run.process.kill)
                self.wait_until(lambda: b"interpreter waiting" in self.read(work, "screen.out"),
                                "the interpreter runs")
                run.process.send_signal(sent)
                if sent == signal.SIGINT and not runs.host_has("si_kernel"):
                    # A host that cannot tell a sent SIGINT from Ctrl+C
                    # typed takes it for the interpreter's key: the copy
                    # goes on, and so does the run.
                    self.assertEqual(run.wait(), 0, run.errors)
                    self.assertTrue(os.path.exists(os.path.join(work, "RULEPORT.CSV")))
                    continue
                self.assertEqual(run.wait(), 1, run.errors)
                self.assertEqual(run.screen, BANNER + b"interpreter waiting\n" +
                                 runs.BREAK.encode())
                time.sleep(1.5)  # the interpreter would copy within this
                self.assertEqual(sorted(os.listdir(work)), ["filters.pce", "screen.out"])

    def test_a_closed_pipe_changes_neither_the_files_nor_the_status(self):
        # As `ruleport f | head -c 20`: the reader goes after 20 bytes; the
        # run converts every rule and ends as it would have.
        count = 3000
        work = self.scratch()
        filters.write(os.path.join(work, "RULEPORT.FIL"), count)
        process = subprocess.Popen(
            [PROGRAM, "filters.pce"], cwd=work, env=dict(os.environ, COMSPEC=runs.NO_COPY),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            start_new_session=True)
        self.addCleanup(process.kill)
        self.assertEqual(process.stdout.read(20), BANNER[:20])
        process.stdout.close()
        self.assertEqual(process.wait(timeout=30), 0, process.stderr.read())
        rows, cut = filters.parse_table(self.read(work, "RULEPORT.CSV"))
        self.assertEqual((len(rows), cut), (count, []))

    def run_into_a_pipe(self, count, blocking):
        """ruleport converting a working copy of count rules (no copy made)
        with standard output a pipe; returns the directory, the process and
        the pipe's read end, which nobody reads yet."""
        work = self.scratch()
        with open(os.path.join(work, "RULEPORT.FIL"), "wb") as f:
            f.write(filters.FIRST_LINE + b"\r\n" +
                    b"".join(filters.record(n) for n in range(count)))
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, blocking)
        process = subprocess.Popen(
            [PROGRAM, "filters.pce"], cwd=work, env=dict(os.environ, COMSPEC=runs.NO_COPY),
            stdin=subprocess.DEVNULL, stdout=write_end, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        self.addCleanup(process.kill)
        return work, process, read_end

    def test_a_non_blocking_pipe_read_slowly_gets_every_byte(self):
        # Standard output an inherited non-blocking pipe that is read only
        # after a while: every byte arrives, and a break sent while the
        # pipe is full still ends the run, after all that came before.
        count = 100000
        for sent in [None, signal.SIGINT]:
            with self.subTest(signal=sent and sent.name):
                work, process, read_end = self.run_into_a_pipe(count, blocking=False)
                time.sleep(1)  # the pipe fills up
                if sent:
                    process.send_signal(sent)
                    time.sleep(0.5)
                screen = b""
                with os.fdopen(read_end, "rb") as pipe:
                    while True:
                        piece = pipe.read(4096)
                        if not piece:
                            break
                        screen += piece
                self.assertEqual(process.wait(timeout=30), 1 if sent else 0)
                if not sent:
                    self.assertEqual(screen, BANNER + marks(count) +
                                     b"\r\n%d rules.\r\n" % count)
                    continue
                self.assertTrue(screen.endswith(runs.BREAK.encode()), screen[-100:])
                shown = screen[len(BANNER):-len(runs.BREAK)]
                self.assertEqual(shown, marks(shown.count(b"*")))
                rows, cut = filters.parse_table(self.read(work, "RULEPORT.CSV"))
                self.assertEqual(rows, [filters.expected_row(n) for n in range(len(rows))])
                self.assertLess(len(rows), count)

    def test_a_pipe_that_is_never_read_keeps_no_request_to_end_waiting(self):
        # Standard output a pipe, blocking or not, that nobody reads once it
        # is full: a signal that asks the run to end still ends it, after at
        # most the grace the output waits for its reader, with whole rows.
        count = 200000
        for blocking, sent in [(True, signal.SIGTERM), (True, signal.SIGINT),
                               (False, signal.SIGHUP)]:
            with self.subTest(blocking=blocking, signal=sent.name):
                work, process, read_end = self.run_into_a_pipe(count, blocking)
                self.addCleanup(os.close, read_end)
                time.sleep(1)  # the pipe fills up, and nobody ever reads it
                self.assertIsNone(process.poll(), "the run did not wait for its reader")
                process.send_signal(sent)
                self.assertEqual(process.wait(timeout=30), 1)
                rows, cut = filters.parse_table(self.read(work, "RULEPORT.CSV"))
                self.assertEqual(rows, [filters.expected_row(n) for n in range(len(rows))])
                self.assertLessEqual(len(cut), 1)  # at most one row cut between fields
                self.assertLess(len(rows), count)

    def test_a_cpu_time_limit_takes_the_break_end(self):
        # SIGXCPU at the soft limit of `ulimit -S -t 1`, the hard one far off.
        work = self.scratch()
        feed = filters.EndlessFilterFile(work)
        output = os.path.join(work, "screen.out")
        with open(output, "wb") as out:
            process = subprocess.Popen(
                ["/bin/sh", "-c", 'ulimit -S -t 1 && exec "$0" "$@"', PROGRAM, "filters.pce"],
                cwd=work, env=dict(os.environ, COMSPEC=runs.NO_COPY), stdin=subprocess.DEVNULL,
                stdout=out, stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(process.kill)
        feed.open()
        self.addCleanup(feed.close)
        feed.flow()
        self.assertEqual(process.wait(timeout=60), 1)
        self.assertTrue(self.read(work, "screen.out").endswith(runs.BREAK.encode()))
        rows, cut = filters.parse_table(self.read(work, "RULEPORT.CSV"))
        self.assertEqual(rows, [filters.expected_row(n) for n in range(len(rows))])
        self.assertEqual(cut, filters.expected_row(len(rows))[:len(cut)])


class TerminalEndTest(runs.TerminalCase):
    def test_every_signal_leaves_the_terminal_as_found(self):
        # (signal, exit status, whether the continue prompt waits for a key)
        # A request to end from outside shows the break end and the prompt
        # but is not held up by it; a crash ends at once.
        cases = [
            (signal.SIGINT, 1, True),
            (signal.SIGTERM, 1, False),
            (signal.SIGHUP, 1, False),
            # Every other signal that would end the process asks it to end.
            (signal.SIGQUIT, 1, False),
            (signal.SIGUSR1, 1, False),
            (signal.SIGUSR2, 1, False),
            (signal.SIGALRM, 1, False),
            (signal.SIGVTALRM, 1, False),
            (signal.SIGPROF, 1, False),
            (signal.SIGXCPU, 1, False),
            (signal.SIGXFSZ, 1, False),
            (signal.SIGRTMIN, 1, False),
            # A crash ends at once.
            (signal.SIGSEGV, 255, False),
            (signal.SIGABRT, 255, False),
        ]
        for sent, status, prompts in cases:
            with self.subTest(signal=sent.name):
                work = self.scratch()
                pane, _ = self.endless_run(work)
                self.assertFalse(pane.cursor_flag())
                os.kill(pane.pid(), sent)
                if prompts:
                    pane.wait_for_text(runs.PROMPT)
                    pane.send_keys("x")
                self.assertEqual(pane.wait_for_end(), status)
                self.assert_terminal_as_found(pane)
                text = [line for line in runs.lines(pane) if line]
                if status == 1:
                    self.assertRegex(text[-2], r"^\*+" + re.escape(runs.BREAK) + "$")
                    self.assertEqual(text[-1], runs.PROMPT)

    def test_term_and_hup_end_a_held_run_while_int_only_ends_the_pause(self):
        # (signal sent while Ctrl+S holds the run, whether the run ends)
        cases = [
            (signal.SIGTERM, True),
            (signal.SIGHUP, True),
            (signal.SIGINT, False),   # Ctrl+Break during a pause
        ]
        for sent, ends in cases:
            with self.subTest(signal=sent.name):
                work = self.scratch()
                table = os.path.join(work, "RULEPORT.CSV")
                pane, _ = self.endless_run(work)
                pane.send_keys("C-s")
                self.assert_held(table, "Ctrl+S")
                os.kill(pane.pid(), sent)
                if ends:
                    self.assertEqual(pane.wait_for_end(), 1)
                    self.assert_terminal_as_found(pane)
                    self.assertIn(runs.BREAK, "".join(runs.lines(pane)))
                    filters.parse_table(self.read(work, "RULEPORT.CSV"))
                else:
                    self.assert_grows(table, sent.name)
                    self.assertFalse(pane.ended())
                    self.assertNotIn(runs.BREAK, "".join(runs.lines(pane)))

    def test_a_pager_that_reads_the_terminal_too_never_holds_up_the_end(self):
        # less reads its keys from the terminal as the program's keyboard
        # does, and may take the byte that woke the program's reader. A few
        # runs, since which of the two reads first is a race.
        if shutil.which("less") is None:
            self.skipTest("less is not installed (apt-get install less)")
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                work = self.scratch()
                feed = filters.EndlessFilterFile(work)
                pane = self.pane(["/bin/sh", "-c", '"$0" "$@" | less', PROGRAM, "filters.pce"],
                                 cwd=work, env={"COMSPEC": runs.NO_COPY, "LESS": ""})
                feed.open()
                self.addCleanup(feed.close)
                feed.flow()
                # Both run: the program converts, and less has started (what
                # it shows depends on who wrote to the terminal last).
                table = os.path.join(work, "RULEPORT.CSV")
                self.assert_grows(table, "before q")
                shell = pane.pid()
                self.wait_until(lambda: "less" in runs.children(shell).values(), "less runs")
                # A "q" that the program's reader takes is a key of the run;
                # the user presses it again until less has ended.
                deadline = time.monotonic() + 10
                while "less" in runs.children(shell).values():
                    self.assertLess(time.monotonic(), deadline, "less never ends")
                    pane.send_keys("q")
                    time.sleep(0.3)
                self.assert_grows(table, "after q")
                feed.stop()
                feed.close()
                self.assertEqual(pane.wait_for_end(), 0)

    def test_a_hangup_of_the_terminal_keeps_every_row_written(self):
        work = self.scratch()
        pane, _ = self.endless_run(work)
        pid = pane.pid()
        subprocess.run(["tmux", "-L", pane.socket, "kill-server"], capture_output=True,
                       timeout=20)
        self.wait_until(lambda: ended(pid), "the program ends after the hangup")
        rows, cut = filters.parse_table(self.read(work, "RULEPORT.CSV"))
        self.assertGreater(len(rows), WIDTH)
        self.assertEqual(rows, [filters.expected_row(n) for n in range(len(rows))])
        self.assertEqual(cut, filters.expected_row(len(rows))[:len(cut)])

    def test_signals_ignored_at_the_start_stay_ignored_and_ctrl_c_still_breaks(self):
        # As a shell starts `cmd &`: INT and QUIT ignored. Sent, neither
        # does anything; Ctrl+C is a key of the program's own terminal mode
        # and breaks.
        work = self.scratch()
        feed = filters.EndlessFilterFile(work)
        pane = self.pane(["/bin/sh", "-c", 'trap "" INT QUIT; exec "$0" "$@"', PROGRAM,
                          "filters.pce"], cwd=work, env={"COMSPEC": runs.NO_COPY})
        feed.open()
        self.addCleanup(feed.close)
        feed.flow()
        pane.wait_for_text("*" * WIDTH)
        for sent in [signal.SIGINT, signal.SIGQUIT]:
            os.kill(pane.pid(), sent)
        self.assert_grows(os.path.join(work, "RULEPORT.CSV"), "after INT and QUIT")
        self.assertFalse(pane.ended())
        pane.send_keys("C-c")
        pane.wait_for_text(runs.PROMPT)
        pane.send_keys("x")
        self.assertEqual(pane.wait_for_end(), 1)
        self.assertRegex([line for line in runs.lines(pane) if line][-2],
                         r"^\*+" + re.escape(runs.BREAK) + "$")
        self.assert_terminal_as_found(pane)

    def test_under_nohup_a_closed_terminal_leaves_the_run_going(self):
        # HUP ignored at the start, output to a file: the terminal closes,
        # the key reader meets its end, and the run converts to the end.
        work = self.scratch()
        feed = filters.EndlessFilterFile(work)
        pane = self.pane(["/bin/sh", "-c", 'trap "" HUP; "$0" "$@" > screen.out; echo $? > status',
                          PROGRAM, "filters.pce"], cwd=work, env={"COMSPEC": runs.NO_COPY})
        feed.open()
        self.addCleanup(feed.close)
        feed.flow()
        table = os.path.join(work, "RULEPORT.CSV")
        self.assert_grows(table, "before the hangup")
        subprocess.run(["tmux", "-L", pane.socket, "kill-server"], capture_output=True,
                       timeout=20)
        time.sleep(0.5)
        self.assert_grows(table, "after the hangup")
        feed.stop()
        feed.close()
        status = os.path.join(work, "status")
        self.wait_until(lambda: os.path.exists(status) and os.path.getsize(status) > 0,
                        "the run ends")
        self.assertEqual(self.read(work, "status"), b"0\n")
        rows, cut = filters.parse_table(self.read(work, "RULEPORT.CSV"))
        self.assertEqual((len(rows), cut), (feed.written, []))
        self.assertEqual(rows, [filters.expected_row(n) for n in range(len(rows))])
        self.assertTrue(self.read(work, "screen.out").endswith(b"\r\n%d rules.\r\n" % len(rows)))

    def test_with_a_standard_stream_redirected_a_fatal_error_shows_no_prompt(self):
        # (case, the shell's redirection). A closed stream is /dev/null: the
        # terminal, opened later, never takes its place.
        cases = [
            ("input from /dev/null", "</dev/null"),
            ("output to a file", ">screen.out"),
            ("input closed", "<&-"),
            ("output closed", ">&-"),
        ]
        for name, redirection in cases:
            with self.subTest(name):
                work = self.scratch()
                command = 'exec "$0" "$@" ' + redirection
                pane = self.pane(["/bin/sh", "-c", command, PROGRAM, "missing.pce"], cwd=work,
                                 env={"COMSPEC": runs.NO_COPY})
                self.assertEqual(pane.wait_for_end(), 1)
                self.assert_terminal_as_found(pane)
                shown = runs.lines(pane)
                if redirection == ">screen.out":
                    message = re.escape(BANNER + b"\r\nDatei nicht gefunden") + LOCATION
                    self.assertRegex(self.read(work, "screen.out"), rb"\A" + message + rb"\r\n\Z")
                if redirection.startswith(">"):
                    self.assertNotIn("Datei nicht gefunden", "".join(shown))
                else:
                    self.assertRegex(shown[4], runs.location("Datei nicht gefunden"))
                self.assertNotIn(runs.PROMPT, "".join(shown))


if __name__ == "__main__":
    runs.require_program()
    unittest.main()
