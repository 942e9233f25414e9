#!/usr/bin/env python3
"""Shows what the progress marks cost on a real terminal.

Runs `ruleport FILTERS.TXT` on a large filter file (default 1,000,000 rules)
in three settings, interleaved, each in a fresh directory:

  terminal    in a tmux session of 80 x 25: the marks are drawn on the display
  tty+null    in the same kind of session with standard output on /dev/null:
              the display is there (it is cleared) but the screen output is
              redirected
  no tty      with no controlling terminal and standard output on /dev/null,
              as in bench/run.py

and prints the median wall time of each and the last screen of the terminal
run. Needs tmux; each session runs on its own tmux server (-L), which ends
with the session.

With --wine the program is the Windows build's ruleport.exe (default
build-windows/ruleport.exe) under wine, in a prefix of its own that the
bench makes and removes (tests/wine.py); "terminal" is then the console of
an 80 x 25 tmux pane, shown under the C.UTF-8 locale.

Usage: python3 bench/terminal.py [--rules N] [--runs N] [--bin build-bench/ruleport] [--wine]
"""

import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import make_filters

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
FILTERS = "FILTERS.TXT"


def child(argv):
    """Inside the session: runs argv, writes its wall time and exit status to
    .result, then waits (up to 10 s) for .release so that the screen can be
    captured before the session ends."""
    start = time.perf_counter()
    status = subprocess.call(argv)
    wall = time.perf_counter() - start
    with open(".result.partial", "w", encoding="ascii") as out:
        out.write(f"{wall} {status}\n")
    os.replace(".result.partial", ".result")
    deadline = time.monotonic() + 10
    while not os.path.exists(".release") and time.monotonic() < deadline:
        time.sleep(0.05)
    return 0


def wait_for(path, timeout):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise RuntimeError(f"no {path} after {timeout} s")
        time.sleep(0.02)


def run_in_tmux(tmux, binary, workdir, redirect, capture, host):
    """One run in a new tmux server; returns (wall, status, screen or None)."""
    server = f"rp-bench-{os.getpid()}-{os.path.basename(workdir)}"
    inner = [sys.executable, os.path.abspath(__file__), "--child", "--"] + host.argv + [binary, FILTERS]
    variables = [f"{name}={value}" for name, value in host.env.items()]
    command = (f"cd {shlex.quote(workdir)} && exec env -u COMSPEC " +
               " ".join(map(shlex.quote, variables + inner)))
    if redirect:
        command += " >/dev/null"
    subprocess.check_call([tmux, "-L", server, "-f", "/dev/null", "new-session", "-d",
                           "-x", "80", "-y", "25", command])
    try:
        result = os.path.join(workdir, ".result")
        wait_for(result, 600)
        screen = None
        if capture:
            screen = subprocess.run([tmux, "-L", server, "capture-pane", "-p"],
                                    capture_output=True, check=False).stdout.decode("utf-8", "replace")
        with open(result, encoding="ascii") as f:
            wall, status = f.read().split()
        return float(wall), int(status), screen
    finally:
        open(os.path.join(workdir, ".release"), "w").close()
        subprocess.run([tmux, "-L", server, "kill-server"], capture_output=True, check=False)


def run_detached(binary, workdir, host):
    """One run with no controlling terminal and stdout on /dev/null."""
    env = dict(os.environ)
    env.pop("COMSPEC", None)
    env.update(host.env)
    start = time.perf_counter()
    status = subprocess.call(host.argv + [binary, FILTERS], cwd=workdir, env=env,
                             stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    return time.perf_counter() - start, status, None


def main(argv):
    if argv[:2] == ["--child", "--"]:
        return child(argv[2:])
    parser = argparse.ArgumentParser(description="ruleport on a terminal against redirected output.")
    parser.add_argument("--rules", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--bin")
    parser.add_argument("--wine", action="store_true",
                        help="run the Windows build under wine")
    parser.add_argument("--cache", default=os.path.join(BENCH_DIR, ".cache"))
    args = parser.parse_args(argv)
    tmux = shutil.which("tmux")
    if not tmux:
        print("tmux is not installed", file=sys.stderr)
        return 2
    binary = os.path.abspath(args.bin or ("build-windows/ruleport.exe" if args.wine
                                          else "build-bench/ruleport"))
    if not os.access(binary, os.X_OK):
        print(f"no executable {binary}; build it first: "
              "cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRULEPORT_STATIC_RUNTIME=ON && cmake --build build-bench", file=sys.stderr)
        return 2
    with Host(args.wine) as host:
        return bench(args, tmux, binary, host)


class Host:
    """How the program is started: itself, or under wine in a fresh prefix."""

    def __init__(self, wine):
        self.argv, self.env, self._prefix = [], {}, None
        if wine:
            sys.path.insert(0, os.path.join(os.path.dirname(BENCH_DIR), "tests"))
            import wine as wine_helper
            self._wine = wine_helper
            self._prefix = wine_helper.Prefix()

    def __enter__(self):
        if self._prefix is not None:
            self._prefix.__enter__()
            self.argv = [self._wine.WINE]
            self.env = {"WINEPREFIX": self._prefix.path, "WINEDEBUG": "-all",
                        "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        return self

    def __exit__(self, *exc):
        if self._prefix is not None:
            self._prefix.__exit__(*exc)


def bench(args, tmux, binary, host):
    source = make_filters.ensure_filters(
        args.rules, os.path.join(os.path.abspath(args.cache), f"filters-{args.rules}-seed1.txt"))

    settings = {
        "terminal": lambda d, cap: run_in_tmux(tmux, binary, d, False, cap, host),
        "tty+null": lambda d, cap: run_in_tmux(tmux, binary, d, True, False, host),
        "no tty": lambda d, cap: run_detached(binary, d, host),
    }
    walls = {name: [] for name in settings}
    last_screen = None
    for round_number in range(args.runs):
        for name, run in settings.items():
            workdir = tempfile.mkdtemp(prefix="rp-term-")
            try:
                os.symlink(source, os.path.join(workdir, FILTERS))
                wall, status, screen = run(workdir, round_number == args.runs - 1)
            finally:
                shutil.rmtree(workdir, ignore_errors=True)
            if status != 0:
                print(f"{name}: ruleport exited with {status}", file=sys.stderr)
                return 1
            walls[name].append(wall)
            if screen is not None:
                last_screen = screen
    print(f"{args.rules} rules, medians of {args.runs} runs (ms):")
    base = statistics.median(walls["no tty"])
    for name, values in walls.items():
        median = statistics.median(values)
        print(f"  {name:<9} {median * 1e3:>9.1f}   {median / base:>5.2f} x no tty")
    if last_screen is not None:
        print("last screen of the terminal run:")
        for line in last_screen.rstrip("\n").split("\n"):
            print("  |" + line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
