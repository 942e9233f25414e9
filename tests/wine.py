#!/usr/bin/env python3
"""A wine prefix of its own for tests of the Windows build.

A wine server keeps the standard streams of the process that started it
open. Started by a test whose output is captured, it holds that pipe, and
the capture waits for minutes. So the server is started once, persistent,
with all three standard streams on /dev/null, before the first Windows
program runs, and stopped at the end:

    import wine
    with wine.Prefix() as prefix:           # a fresh prefix in a temp dir
        subprocess.run(prefix.command("ruleport.exe", "f.pce"), env=prefix.env)

From a shell or ctest:

    wine.py up DIR      make DIR a fresh prefix and start its server
    wine.py down DIR    stop its server and remove DIR
    wine.py run -- CMD  CMD with WINEPREFIX set to a fresh prefix, removed after

wine.unavailable() tells why wine cannot run here (None when it can).
Standard library only.
"""

import os
import shutil
import subprocess
import sys
import tempfile

WINE = os.environ.get("RULEPORT_WINE", "/usr/lib/wine/wine64")
WINESERVER = os.environ.get("RULEPORT_WINESERVER", "/usr/lib/wine/wineserver")
EXEC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine-exec.sh")
# Creating a prefix takes a few seconds; a slow machine gets ample room.
BOOT_TIMEOUT = 240


def server():
    """The wine server binary that goes with WINE."""
    if os.access(WINESERVER, os.X_OK):
        return WINESERVER
    return shutil.which("wineserver") or WINESERVER


def unavailable():
    if not os.access(WINE, os.X_OK):
        return "no wine at %s (Debian package wine64)" % WINE
    if not os.access(server(), os.X_OK):
        return "no wine server at %s" % server()
    return None


def environment(prefix, base=None):
    env = dict(os.environ if base is None else base)
    env["WINEPREFIX"] = prefix
    env["WINEDEBUG"] = "-all"
    # No window, no dialog: wine's own helpers must never wait for a user.
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def _quiet(args, env, timeout):
    return subprocess.run(args, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=timeout).returncode


def up(prefix):
    """Makes prefix a fresh wine prefix and leaves its server running."""
    reason = unavailable()
    if reason:
        raise RuntimeError(reason)
    down(prefix)
    os.makedirs(prefix)
    env = environment(prefix)
    _quiet([server(), "-p"], env, 60)
    status = _quiet([WINE, "wineboot", "--init"], env, BOOT_TIMEOUT)
    if status != 0:
        down(prefix)
        raise RuntimeError("wineboot --init ended with status %d" % status)


def down(prefix):
    """Stops prefix's server and removes the prefix."""
    if os.path.isdir(prefix):
        try:
            _quiet([server(), "-k"], environment(prefix), 60)
        except (OSError, subprocess.TimeoutExpired):
            pass
        shutil.rmtree(prefix, ignore_errors=True)


class Prefix:
    """A fresh prefix in a temporary directory for the life of the block."""

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="rp-wine-")
        self.path = os.path.join(self.root, "prefix")
        try:
            up(self.path)
        except BaseException:
            shutil.rmtree(self.root, ignore_errors=True)
            raise
        self.env = environment(self.path)
        return self

    def __exit__(self, *exc):
        down(self.path)
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    @staticmethod
    def command(program, *args):
        """The argument list that runs a Windows program under this prefix
        (with env=prefix.env)."""
        return [EXEC, program] + list(args)


def main(argv):
    if len(argv) == 3 and argv[1] in ("up", "down"):
        try:
            (up if argv[1] == "up" else down)(os.path.abspath(argv[2]))
        except (RuntimeError, OSError, subprocess.TimeoutExpired) as e:
            print("wine.py: %s" % e, file=sys.stderr)
            return 1
        return 0
    if len(argv) >= 4 and argv[1] == "run" and argv[2] == "--":
        with Prefix() as prefix:
            return subprocess.run(argv[3:], env=prefix.env).returncode
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
