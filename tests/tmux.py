"""A program on a real terminal: a private tmux server per pane.

    import tmux
    tmux.require()                      # exit 77 (skipped) when tmux cannot start
    with tmux.Pane([program, arg], width=80, height=25) as pane:
        pane.wait_for_text("waiting")
        rows = pane.capture()           # one string per row, trailing blanks cut
        pane.cursor_flag()              # True when the cursor is visible
        pane.scroll_region()            # (upper, lower), 0-based as tmux counts
        pane.send_keys("C-c")
        status = pane.wait_for_end()    # the program's exit status
        pane.stty_before() == pane.stty_after()

The program runs under a small wrapper that records `stty -a` of the pane's
terminal right before the program starts and right after it ends, and the
program's exit status (128 + N for signal N); the wrapper then keeps the
pane open, so its screen, cursor and scroll region can be read after the
end. Each Pane has a
socket of its own, so tests never see each other's panes.

Standard library only.
"""

import itertools
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

_counter = itertools.count()
# The program runs as a job in a process group of its own, as under an
# interactive shell (so that a stop signal stops it), in the foreground
# unless RP_TMUX_BACKGROUND is set. The pane
# outlives the program: tmux shows a dead pane's cursor as hidden, so the
# wrapper stays until the server is killed.
_WRAPPER = """import os, signal, subprocess, sys, time
folder = os.environ["RP_TMUX_DIR"]
def stty(name):
    with open(os.path.join(folder, name), "w") as f:
        subprocess.run(["stty", "-a"], stdout=f, stderr=subprocess.STDOUT)
stty("stty.before")
# A recorded pane waits until its output is piped to the record.
while os.environ.get("RP_TMUX_RECORD") and not os.path.exists(os.path.join(folder, "go")):
    time.sleep(0.01)
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
foreground = not os.environ.get("RP_TMUX_BACKGROUND")
if pid == 0:
    os.setpgid(0, 0)
    if foreground:
        os.tcsetpgrp(0, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    # Python ignores these two from its start; a shell would not.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
try:
    os.setpgid(pid, pid)
    if foreground:
        os.tcsetpgrp(0, pid)
except OSError:
    pass
with open(os.path.join(folder, "pid.new"), "w") as f:
    f.write(str(pid))
os.rename(os.path.join(folder, "pid.new"), os.path.join(folder, "pid"))
_, status = os.waitpid(pid, 0)
os.tcsetpgrp(0, os.getpgrp())
code = os.waitstatus_to_exitcode(status)
stty("stty.after")
with open(os.path.join(folder, "status.new"), "w") as f:
    f.write(str(code if code >= 0 else 128 - code))
os.rename(os.path.join(folder, "status.new"), os.path.join(folder, "status"))
time.sleep(3600)
"""


class TmuxUnavailable(Exception):
    pass


def _socket_name():
    return "rp-test-%d-%d" % (os.getpid(), next(_counter))


def require():
    """Exits with 77 (the tests count as skipped) when tmux is missing or
    cannot start a server here."""
    reason = unavailable()
    if reason:
        print("skipped: " + reason, file=sys.stderr)
        sys.exit(77)


def unavailable():
    """Why tmux cannot be used here, or None."""
    if shutil.which("tmux") is None:
        return "tmux is not installed"
    name = _socket_name()
    try:
        done = subprocess.run(["tmux", "-L", name, "-f", os.devnull, "new-session", "-d",
                               "-x", "20", "-y", "5", "sleep 5"],
                              capture_output=True, text=True, timeout=20)
    except (OSError, subprocess.TimeoutExpired) as e:
        return "tmux does not start: %s" % e
    subprocess.run(["tmux", "-L", name, "kill-server"], capture_output=True, timeout=20)
    if done.returncode != 0:
        return "tmux does not start: %s" % done.stderr.strip()
    return None


class Pane:
    """One program in a pane of width x height in a private tmux server."""

    def __init__(self, argv, width=80, height=25, env=None, cwd=None, background=False,
                 unset=(), record=False):
        """background=True runs the program as a background job; unset names
        variables taken out of its environment; record=True keeps every byte
        that the pane receives (stream())."""
        self.socket = _socket_name()
        self.dir = tempfile.mkdtemp(prefix="rp-tmux-")
        wrapper = os.path.join(self.dir, "wrapper.py")
        with open(wrapper, "w") as f:
            f.write(_WRAPPER)
        config = os.path.join(self.dir, "tmux.conf")
        with open(config, "w") as f:
            f.write("set -g status off\n")
            f.write("set -g history-limit 0\n")
        variables = {"RP_TMUX_DIR": self.dir}
        if background:
            variables["RP_TMUX_BACKGROUND"] = "1"
        if record:
            variables["RP_TMUX_RECORD"] = "1"
        variables.update(env or {})
        command = " ".join(["cd", shlex.quote(cwd or os.getcwd()), "&&", "exec", "env"] +
                           ["-u " + shlex.quote(name) for name in unset] +
                           [shlex.quote("%s=%s" % kv) for kv in variables.items()] +
                           [shlex.quote(sys.executable), shlex.quote(wrapper)] +
                           [shlex.quote(str(a)) for a in argv])
        done = self._tmux(["-f", config, "new-session", "-d", "-x", str(width),
                           "-y", str(height), command], check=False)
        if done.returncode != 0:
            shutil.rmtree(self.dir, ignore_errors=True)
            raise TmuxUnavailable(done.stderr.strip())
        if record:
            self._tmux(["pipe-pane", "-o", "cat >" + shlex.quote(self._path("stream"))])
            open(self._path("go"), "w").close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self._tmux(["kill-server"], check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    def _tmux(self, args, check=True):
        return subprocess.run(["tmux", "-L", self.socket] + args, capture_output=True,
                              text=True, check=check, timeout=20)

    def _format(self, fmt):
        return self._tmux(["display-message", "-p", fmt]).stdout.rstrip("\n")

    def send_keys(self, *keys, literal=False):
        """tmux key names ("C-c", "Enter", "x"), or with literal=True the
        characters as they are."""
        self._tmux(["send-keys"] + (["-l"] if literal else []) + list(keys))

    def capture(self, escapes=False):
        """The rows of the pane, trailing blanks cut (with escapes=True the
        attributes as escape sequences, as capture-pane -e gives them)."""
        out = self._tmux(["capture-pane", "-p"] + (["-e"] if escapes else [])).stdout
        rows = out.split("\n")
        if rows and rows[-1] == "":
            rows.pop()
        return [r.rstrip() for r in rows]

    def row(self, n):
        """Row n, 1-based."""
        return self.capture()[n - 1]

    def cursor_flag(self):
        return self._format("#{cursor_flag}") == "1"

    def cursor(self):
        """(column, row), 1-based."""
        x, y = self._format("#{cursor_x} #{cursor_y}").split()
        return int(x) + 1, int(y) + 1

    def scroll_region(self):
        upper, lower = self._format("#{scroll_region_upper} #{scroll_region_lower}").split()
        return int(upper), int(lower)

    def tty(self):
        """The path of the pane's terminal."""
        return self._format("#{pane_tty}")

    def pid(self):
        """The process id of the program (the wrapper's child; stty, which
        the wrapper runs before it, never counts)."""
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                with open(self._path("pid")) as f:
                    return int(f.read())
            except OSError:
                time.sleep(0.02)
        raise AssertionError("the program did not start")

    def stty_now(self):
        """stty -a of the pane's terminal, read from outside while it runs."""
        return subprocess.run(["stty", "-a", "-F", self.tty()], capture_output=True,
                              text=True, timeout=20).stdout

    def wait_for_text(self, text, timeout=10):
        """Waits until text shows somewhere in the pane; returns the rows."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.capture()
            if any(text in r for r in rows):
                return rows
            if time.monotonic() > deadline:
                raise AssertionError("%r never showed; the pane:\n%s" % (text, "\n".join(rows)))
            time.sleep(0.05)

    def ended(self):
        return os.path.exists(os.path.join(self.dir, "status"))

    def wait_for_end(self, timeout=10):
        """Waits until the program has ended; returns its exit status (128 + N
        for signal N)."""
        deadline = time.monotonic() + timeout
        while not self.ended():
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end; the pane:\n" +
                                     "\n".join(self.capture()))
            time.sleep(0.05)
        return int(self._read("status"))

    def stream(self):
        """Every byte that a recorded pane has received so far."""
        with open(self._path("stream"), "rb") as f:
            return f.read()

    def _path(self, name):
        return os.path.join(self.dir, name)

    def _read(self, name):
        with open(os.path.join(self.dir, name)) as f:
            return f.read()

    def stty_before(self):
        return self._read("stty.before")

    def stty_after(self):
        return self._read("stty.after")
