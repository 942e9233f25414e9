"""Runs of the Windows build's ruleport.exe under wine, and of the normal
build's ruleport beside it, for the Windows program tests.

The prefix is the one that ctest's wine_prefix_up made (WINEPREFIX); run
alone, a test makes a fresh one of its own for the module's run. Each run
has standard input from the null device and standard output to a pipe, so
the program's screen is the byte stream of a redirected run. Neither run
sees the caller's COMSPEC or LPT1. A missing build is a failure, never a
skip. Standard library only.
"""

import atexit
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
SOURCE = os.environ.get("RULEPORT_SOURCE", os.path.dirname(TESTS))
sys.path.insert(0, TESTS)
import wine  # noqa: E402

BUILD = os.path.abspath(os.environ.get("RULEPORT_BUILD", os.path.join(SOURCE, "build-windows")))
LINUX_BUILD = os.path.abspath(os.environ.get("RULEPORT_LINUX_BUILD", os.path.join(SOURCE, "build")))
PROGRAM = os.path.join(BUILD, "ruleport.exe")
LINUX_PROGRAM = os.path.join(LINUX_BUILD, "ruleport")
SAMPLE = os.path.join(SOURCE, "examples", "filters.pce")
# wine's own interpreter, as the Windows side sees it.
WINE_CMD = "C:\\windows\\system32\\cmd.exe"
IS_ROOT = os.geteuid() == 0

_prefix = []


def wine_environment():
    """The environment of a Windows run: the prefix's, without the caller's
    settings of the program."""
    prefix = os.environ.get("WINEPREFIX")
    if not prefix or not os.path.isdir(prefix):
        if not _prefix:
            reason = wine.unavailable()
            if reason:
                raise unittest.SkipTest(reason)
            _prefix.append(wine.Prefix().__enter__())
            atexit.register(_prefix[0].__exit__, None, None, None)
        prefix = _prefix[0].path
    env = wine.environment(prefix)
    for name in ("COMSPEC", "LPT1"):
        env.pop(name, None)
    return env


def require(*paths):
    for path in paths:
        if not os.path.exists(path):
            print("missing %s: build it first (tests/run-all.sh builds both)" % path,
                  file=sys.stderr)
            sys.exit(1)


class Run:
    """One finished run: status, screen (standard output), errors."""

    def __init__(self, directory, done):
        self.directory = directory
        self.status = done.returncode
        self.screen = done.stdout
        self.errors = done.stderr

    def file(self, name):
        """The file's bytes, or None when it does not exist."""
        path = os.path.join(self.directory, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def outputs(self):
        return {name: self.file(name) for name in ("RULEPORT.FIL", "RULEPORT.OUT", "RULEPORT.CSV")}


def run_windows(directory, args, env=None, timeout=300, program=None):
    variables = wine_environment()
    variables.update(env or {})
    done = subprocess.run([wine.EXEC, program or PROGRAM] + list(args), cwd=directory,
                          env=variables, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout)
    return Run(directory, done)


def windows_path(path):
    """The name of a host path on wine's drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_windows_batch(directory, lines, timeout=300):
    """Runs lines (bytes, without line ends) as a batch file in cmd.exe: the
    way to give ruleport.exe a command line as it stands (wine quotes and
    escapes the arguments it is given) or an environment variable in a
    spelling that Windows already has in another case. The batch's status
    is that of its last command."""
    batch = put(directory, "RUN.BAT", b"".join(b"@" + line + b"\r\n" for line in lines))
    done = subprocess.run([wine.EXEC, "cmd.exe", "/c", windows_path(batch)], cwd=directory,
                          env=wine_environment(), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    os.remove(batch)
    return Run(directory, done)


def run_linux(directory, args, timeout=300):
    variables = {k: v for k, v in os.environ.items() if k not in ("COMSPEC", "LPT1")}
    done = subprocess.run([LINUX_PROGRAM] + list(args), cwd=directory, env=variables,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, start_new_session=True, timeout=timeout)
    return Run(directory, done)


def put(directory, name, data):
    path = os.path.join(directory, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


class Case(unittest.TestCase):
    def scratch(self):
        directory = tempfile.TemporaryDirectory(prefix="rp-win-")
        self.addCleanup(directory.cleanup)
        return directory.name
