#!/usr/bin/env python3
"""Measures ruleport against the I/O it cannot avoid and against a Python peer.

For every size (number of rules) three commands run, interleaved A B C A B C,
each in a fresh temporary directory, with standard input and output on
/dev/null and no controlling terminal:

  ruleport  `ruleport FILTERS.TXT`: the interpreter copies the file to
            RULEPORT.FIL, then ruleport converts it in 512-byte reads and writes.
  limit     `cp FILTERS.TXT RULEPORT.FIL` then `dd if=RULEPORT.FIL of=OUT bs=512`:
            the same copy and the same 512-byte system calls with no processing.
  python    peer_convert.py FILTERS.TXT: the converter a user would write.

When table_floor is built beside ruleport (or named with --floor), two more
commands run in the same rounds, timed only:

  floor     `table_floor FILTERS.TXT`: the same copy, the same table and the
            same 512-byte system calls with the least work that writes it
            (no keyboard, screen or limits; records whole from a buffer).
  copy      `table_floor --copy FILTERS.TXT`: the same copy and reads, the
            bytes written back as they are.

Before the timed runs, one untimed round per size checks that the Python peer
writes RULEPORT.CSV and RULEPORT.OUT byte for byte as ruleport does; the bench
stops with an error if not. Wall time is taken around spawn and wait, CPU
time from the rusage of the command and the children it waited for. Peak
memory comes from a second, untimed run of each command in every round under
/usr/bin/time -f %M: ru_maxrss of the command and its own children (for
ruleport: the larger of ruleport and its interpreter).

Build first:  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRULEPORT_STATIC_RUNTIME=ON && cmake --build build-bench
Then:         python3 bench/run.py [--sizes 50,100000,1000000] [--runs 5] [--bin build-bench/ruleport]

Then ruleport and the limit run, interleaved as well, on a file of NUL
bytes only (1 GB unless --nul-mb says otherwise), which ruleport reads as one
empty line.

The last lines of the output have the form
  ratio_vs_limit_50=X.XX ratio_vs_floor_50=X.XX
  ratio_nul_vs_limit_1024MB=X.XX
  floor_vs_limit_1M=X.XX ratio_vs_floor_1M=X.XX
  ratio_vs_limit_1M=X.XX ratio_peer_over_rp_1M=X.XX rss_1M_kB=N
and the last two refer to the largest size that was run.
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

import make_filters

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(BENCH_DIR, "peer_convert.py")
FILTERS = "FILTERS.TXT"
BUILD_HINT = ("build a Release binary first with "
              "`cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRULEPORT_STATIC_RUNTIME=ON && cmake --build build-bench`")


class BenchError(Exception):
    pass


class Sample:
    """One timed run of one command: wall time, CPU time, peak RSS."""

    def __init__(self, wall, cpu, rss):
        self.wall = wall
        self.cpu = cpu
        self.rss = rss


def child_env():
    """The environment for every command: ours without COMSPEC, so that
    ruleport uses the interpreter installed beside it."""
    env = dict(os.environ)
    env.pop("COMSPEC", None)
    return env


def spawn_and_wait(argv, log_path, env, output=os.devnull):
    """Runs argv in the current directory with stdin on /dev/null, stdout
    appended to output, stderr appended to log_path, in a new session (no
    controlling terminal, so ruleport writes no screen and reads no keyboard
    of the user's terminal). Returns (exit status, rusage)."""
    appending = os.O_WRONLY | os.O_CREAT | os.O_APPEND
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, output, appending, 0o644),
        (os.POSIX_SPAWN_OPEN, 2, log_path, appending, 0o644),
    ]
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
    _, status, usage = os.wait4(pid, 0)
    return os.waitstatus_to_exitcode(status), usage


def tail(path, size=600):
    """The last bytes of a file, as text, or "" when there is none."""
    try:
        with open(path, "rb") as f:
            return f.read()[-size:].decode("latin-1").strip()
    except OSError:
        return ""


def run_steps(steps, workdir, env, name, wrapper=None, keep_output=False):
    """Runs the command lines in steps one after another in workdir and times
    them as one. With wrapper (a function from argv and a result path to the
    wrapped argv) every step runs under it; with keep_output their standard
    output goes to a file (shown when a step fails) instead of /dev/null.
    Fails when a step does not exit with 0. Returns a Sample and the paths of
    the wrapper's results."""
    log_path = os.path.join(workdir, ".stderr")
    output = os.path.join(workdir, ".stdout") if keep_output else os.devnull
    previous = os.getcwd()
    os.chdir(workdir)
    try:
        usages = []
        reports = []
        start = time.perf_counter()
        for index, argv in enumerate(steps):
            command = argv
            if wrapper:
                reports.append(os.path.join(workdir, f".rss{index}"))
                command = wrapper(argv, reports[-1])
            code, usage = spawn_and_wait(command, log_path, env, output)
            if code != 0:
                detail = "\n".join(t for t in (tail(output) if keep_output else "",
                                                tail(log_path)) if t)
                raise BenchError(f"{name}: {' '.join(argv)} exited with {code}"
                                 + (f":\n{detail}" if detail else ""))
            usages.append(usage)
        wall = time.perf_counter() - start
    finally:
        os.chdir(previous)
    cpu = sum(u.ru_utime + u.ru_stime for u in usages)
    rss = max(u.ru_maxrss for u in usages)
    return Sample(wall, cpu, rss), reports


class RssMeter:
    """Peak resident memory of a command and the children it waits for.

    With /usr/bin/time the command runs under `time -f %M`, a small program
    whose own share (about 1 MB) is the floor of what can be seen. Without it
    the figure is ru_maxrss as this script sees it, which also counts the
    memory that the new process started with as a copy of this interpreter, so
    it is only an upper bound."""

    def __init__(self):
        self.time = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None
        self.exact = self.time is not None

    def measure(self, steps, workdir, env, name):
        if not self.time:
            sample, _ = run_steps(steps, workdir, env, name)
            return sample.rss
        wrap = lambda argv, out: [self.time, "-f", "%M", "-o", out] + argv
        _, reports = run_steps(steps, workdir, env, name, wrap)
        peak = 0
        for report in reports:
            with open(report, encoding="ascii", errors="replace") as f:
                lines = [line for line in f.read().split() if line.isdigit()]
            if not lines:
                raise BenchError(f"{name}: /usr/bin/time reported no memory figure")
            peak = max(peak, int(lines[-1]))
        return peak


def fresh_dir(tmp_root, source):
    """A new empty directory holding only the link FILTERS.TXT to source."""
    workdir = tempfile.mkdtemp(prefix="rp-bench-", dir=tmp_root)
    os.symlink(source, os.path.join(workdir, FILTERS))
    return workdir


def commands(binary, floor=None):
    """The commands, by name, as lists of steps: the three, then the floor's
    two when there is a floor."""
    cp = shutil.which("cp")
    dd = shutil.which("dd")
    if not cp or not dd:
        raise BenchError("cp and dd must be on PATH")
    return {
        "ruleport": [[binary, FILTERS]],
        "limit": [[cp, FILTERS, "RULEPORT.FIL"],
                  [dd, "if=RULEPORT.FIL", "of=OUT", "bs=512"]],
        "python": [[sys.executable, PEER, FILTERS]],
    } | ({} if floor is None else {
        "floor": [[floor, FILTERS]],
        "copy": [[floor, "--copy", FILTERS]],
    })


FLOOR_COMMANDS = ("floor", "copy")


def first_difference(a, b):
    limit = min(len(a), len(b))
    for i in range(limit):
        if a[i] != b[i]:
            return i
    return limit


def check_outputs(rp_dir, peer_dir, size, peer="python"):
    """Fails loudly unless both directories hold the same RULEPORT.CSV and
    RULEPORT.OUT."""
    for name in ("RULEPORT.OUT", "RULEPORT.CSV"):
        paths = [os.path.join(d, name) for d in (rp_dir, peer_dir)]
        for path in paths:
            if not os.path.exists(path):
                raise BenchError(f"{size} rules: {path} was not written")
        with open(paths[0], "rb") as f:
            ours = f.read()
        with open(paths[1], "rb") as f:
            theirs = f.read()
        if ours != theirs:
            at = first_difference(ours, theirs)
            raise BenchError(
                f"{size} rules: {name} differs at byte {at} "
                f"(ruleport {len(ours)} bytes, {peer} {len(theirs)} bytes)\n"
                f"  ruleport: {ours[max(0, at - 40):at + 40]!r}\n"
                f"  {peer + ':':<9} {theirs[max(0, at - 40):at + 40]!r}")


def in_fresh_dir(tmp_root, source, action):
    """Calls action(workdir) in a new run directory and removes it afterwards."""
    workdir = fresh_dir(tmp_root, source)
    try:
        return action(workdir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def interpreter_rss(binary, tmp_root, source, env, meter):
    """Peak RSS of the interpreter alone doing the copy, or None when it is not
    installed beside the binary."""
    shell = os.path.join(os.path.dirname(binary), "ruleport-shell")
    if not os.access(shell, os.X_OK):
        return None
    steps = [[shell, "/C", f"copy {FILTERS} RULEPORT.FIL"]]
    return in_fresh_dir(tmp_root, source,
                        lambda d: meter.measure(steps, d, env, "ruleport-shell"))


def bench_size(size, args, binary, env, meter):
    source = make_filters.ensure_filters(
        size, os.path.join(args.cache, f"filters-{size}-seed{args.seed}.txt"), args.seed)
    cmds = commands(binary, args.floor)

    # One untimed round: warms the caches and checks the peer's bytes.
    dirs = {}
    try:
        for name, steps in cmds.items():
            dirs[name] = fresh_dir(args.tmp, source)
            run_steps(steps, dirs[name], env, name, keep_output=True)
        check_outputs(dirs["ruleport"], dirs["python"], size)
        if "floor" in dirs:
            check_outputs(dirs["ruleport"], dirs["floor"], size, "floor")
    finally:
        for workdir in dirs.values():
            shutil.rmtree(workdir, ignore_errors=True)

    # Each round runs every command once timed, then once more under the
    # memory meter (untimed, so that the meter's own start-up is not counted;
    # the floor's commands are timed only).
    samples = {name: [] for name in cmds}
    rss = {name: 0 for name in cmds}
    for _ in range(args.runs):
        for name, steps in cmds.items():
            sample, _ = in_fresh_dir(args.tmp, source,
                                     lambda d: run_steps(steps, d, env, name))
            samples[name].append(sample)
            if name in FLOOR_COMMANDS:
                continue
            peak = in_fresh_dir(args.tmp, source,
                                lambda d: meter.measure(steps, d, env, name))
            rss[name] = max(rss[name], peak)
    return {
        "size": size,
        "bytes": os.path.getsize(source),
        "wall": {n: statistics.median(s.wall for s in v) for n, v in samples.items()},
        "cpu": {n: statistics.median(s.cpu for s in v) for n, v in samples.items()},
        "rss": rss,
        "shell_rss": interpreter_rss(binary, args.tmp, source, env, meter),
    }


def ensure_nul_file(path, megabytes):
    """A file of megabytes MB of NUL bytes, written out (not sparse), as a
    damaged filter file may be; made once."""
    size = megabytes * 1024 * 1024
    if os.path.exists(path) and os.path.getsize(path) == size:
        return path
    os.makedirs(os.path.dirname(path), exist_ok=True)
    block = bytes(1024 * 1024)
    with open(path + ".part", "wb") as f:
        for _ in range(megabytes):
            f.write(block)
    os.replace(path + ".part", path)
    return path


def bench_nul(args, binary, env, meter):
    """ruleport against the limit on a file of NUL bytes: one empty first
    line, no record. Runs interleaved, as the sizes do."""
    source = ensure_nul_file(os.path.join(args.cache, f"nul-{args.nul_mb}MB.bin"), args.nul_mb)
    cmds = {name: steps for name, steps in commands(binary).items() if name != "python"}
    samples = {name: [] for name in cmds}
    rss = 0
    for _ in range(args.runs):
        for name, steps in cmds.items():
            sample, _ = in_fresh_dir(args.tmp, source,
                                     lambda d: run_steps(steps, d, env, name))
            samples[name].append(sample)
        rss = max(rss, in_fresh_dir(args.tmp, source,
                                    lambda d: meter.measure(cmds["ruleport"], d, env, "ruleport")))
    return {
        "megabytes": args.nul_mb,
        "wall": {n: statistics.median(s.wall for s in v) for n, v in samples.items()},
        "cpu": {n: statistics.median(s.cpu for s in v) for n, v in samples.items()},
        "rss": rss,
    }


def print_nul(nul):
    w, c = nul["wall"], nul["cpu"]
    print()
    print(f"{'NUL file':>9} | {'ruleport':>9} {'limit':>9} | {'rp/limit':>8} | "
          f"{'rp cpu':>8} {'lim cpu':>8} | {'rss rp':>7}")
    print(f"{str(nul['megabytes']) + ' MB':>9} | {w['ruleport'] * 1e3:>9.1f} {w['limit'] * 1e3:>9.1f} | "
          f"{w['ruleport'] / w['limit']:>8.2f} | {c['ruleport'] * 1e3:>8.1f} {c['limit'] * 1e3:>8.1f} | "
          f"{nul['rss']:>7}")
    print("NUL file: a file of NUL bytes only, which ruleport reads as one empty line.")


def print_table(results, runs, meter):
    print(f"medians of {runs} runs; wall and CPU (user+sys) in ms; peak RSS in kB"
          + ("" if meter.exact else " (upper bounds: /usr/bin/time not found)"))
    head = (f"{'rules':>9} {'MB':>6} | {'ruleport':>9} {'limit':>9} {'python':>9} | "
            f"{'rp/limit':>8} {'py/rp':>6} | {'rp cpu':>8} {'lim cpu':>8} {'ratio':>6} | "
            f"{'rss rp':>7} {'rss sh':>7} {'rss lim':>7} {'rss py':>7}")
    print(head)
    print("-" * len(head))
    for r in results:
        w, c, m = r["wall"], r["cpu"], r["rss"]
        shell = "-" if r["shell_rss"] is None else str(r["shell_rss"])
        print(f"{r['size']:>9} {r['bytes'] / 1e6:>6.1f} | "
              f"{w['ruleport'] * 1e3:>9.1f} {w['limit'] * 1e3:>9.1f} {w['python'] * 1e3:>9.1f} | "
              f"{w['ruleport'] / w['limit']:>8.2f} {w['python'] / w['ruleport']:>6.2f} | "
              f"{c['ruleport'] * 1e3:>8.1f} {c['limit'] * 1e3:>8.1f} "
              f"{c['ruleport'] / max(c['limit'], 1e-9):>6.2f} | "
              f"{m['ruleport']:>7} {shell:>7} {m['limit']:>7} {m['python']:>7}")
    print()
    print("ruleport: the program with its interpreter's copy; limit: cp + dd bs=512;")
    print("python: peer_convert.py; rp/limit and py/rp: ratios of the wall medians;")
    print("rp cpu, lim cpu: user+sys time of the command and its children; ratio: rp/lim;")
    print("rss rp: ruleport and its interpreter child (the larger of the two);")
    print("rss sh: the interpreter alone doing the copy; rss: the largest of all runs.")
    if "floor" not in results[0]["wall"]:
        return
    print()
    head = (f"{'rules':>9} | {'floor':>9} {'copy':>9} | "
            f"{'fl/limit':>8} {'cp/limit':>8} {'rp/floor':>8}")
    print(head)
    print("-" * len(head))
    for r in results:
        w = r["wall"]
        print(f"{r['size']:>9} | {w['floor'] * 1e3:>9.1f} {w['copy'] * 1e3:>9.1f} | "
              f"{w['floor'] / w['limit']:>8.2f} {w['copy'] / w['limit']:>8.2f} "
              f"{w['ruleport'] / w['floor']:>8.2f}")
    print()
    print("floor: table_floor, the same table with the same system calls and the least")
    print("work; copy: table_floor --copy, the same copy and reads, the bytes written as")
    print("they are; ratios of the wall medians, timed in the same rounds as the above.")
    print("The floor runs one process where ruleport runs two: it means most at large sizes.")


def parse_sizes(text):
    try:
        sizes = [int(part) for part in text.split(",") if part.strip()]
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a list of numbers: {text}")
    if not sizes or any(size < 0 for size in sizes):
        raise argparse.ArgumentTypeError(f"not a list of rule counts: {text}")
    return sizes


def release_warning(binary):
    """A warning when the binary's build folder was not configured as Release."""
    cache = os.path.join(os.path.dirname(binary), "CMakeCache.txt")
    try:
        with open(cache, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    kind = line.split("=", 1)[1].strip()
                    if kind != "Release":
                        return f"warning: {binary} is a {kind or 'default'} build; " + BUILD_HINT
                    return None
    except OSError:
        pass
    return None


def load_note(load_before):
    """The machine's load around the bench: wall times mean little on a busy
    machine, CPU times somewhat more."""
    cores = os.cpu_count() or 1
    load_after = os.getloadavg()[0]
    note = f"load average {load_before:.1f} before, {load_after:.1f} after, {cores} cores"
    if max(load_before, load_after) > cores / 2:
        note += "; the machine was busy: compare the CPU columns rather than the wall times"
    return note


def main(argv):
    parser = argparse.ArgumentParser(
        description="Benchmark ruleport against the I/O limit and a Python converter.",
        epilog=BUILD_HINT)
    parser.add_argument("--sizes", type=parse_sizes, default=[50, 100000, 1000000],
                        help="comma-separated rule counts (default 50,100000,1000000)")
    parser.add_argument("--runs", type=int, default=5, help="timed runs per command (default 5)")
    parser.add_argument("--bin", default="build-bench/ruleport",
                        help="ruleport (default build-bench/ruleport)")
    parser.add_argument("--cache", default=os.path.join(BENCH_DIR, ".cache"),
                        help="folder for the generated filter files (default bench/.cache)")
    parser.add_argument("--tmp", default=None, help="folder for the run directories")
    parser.add_argument("--seed", type=int, default=1, help="generator seed (default 1)")
    parser.add_argument("--nul-mb", type=int, default=1024,
                        help="size in MB of the file of NUL bytes run against the limit "
                             "(default 1024); 0 to leave it out")
    parser.add_argument("--floor", default=None,
                        help="table_floor (default: beside ruleport, when built); "
                             "'none' to leave it out")
    args = parser.parse_args(argv)
    if args.runs < 1:
        parser.error("--runs must be at least 1")

    binary = os.path.abspath(args.bin)
    if not os.access(binary, os.X_OK):
        print(f"no executable {args.bin}; {BUILD_HINT}", file=sys.stderr)
        return 2
    if args.floor is None:
        beside = os.path.join(os.path.dirname(binary), "table_floor")
        args.floor = beside if os.access(beside, os.X_OK) else None
    elif args.floor == "none":
        args.floor = None
    else:
        args.floor = os.path.abspath(args.floor)
        if not os.access(args.floor, os.X_OK):
            print(f"no executable {args.floor}", file=sys.stderr)
            return 2
    print(f"timing {binary}; {BUILD_HINT}", file=sys.stderr)
    warning = release_warning(binary)
    if warning:
        print(warning, file=sys.stderr)
    args.tmp = os.path.abspath(args.tmp or tempfile.gettempdir())
    args.cache = os.path.abspath(args.cache)
    env = child_env()
    meter = RssMeter()

    load_before = os.getloadavg()[0]
    results = []
    try:
        for size in sorted(set(args.sizes)):
            print(f"{size} rules ...", file=sys.stderr, flush=True)
            results.append(bench_size(size, args, binary, env, meter))
        nul = None
        if args.nul_mb > 0:
            print(f"{args.nul_mb} MB of NUL bytes ...", file=sys.stderr, flush=True)
            nul = bench_nul(args, binary, env, meter)
    except BenchError as error:
        print(f"bench failed: {error}", file=sys.stderr)
        return 1

    print_table(results, args.runs, meter)
    if nul:
        print_nul(nul)
    print(load_note(load_before))
    first = results[0]
    if first["size"] == 50:
        print(f"ratio_vs_limit_50={first['wall']['ruleport'] / first['wall']['limit']:.2f}"
              + (f" ratio_vs_floor_50={first['wall']['ruleport'] / first['wall']['floor']:.2f}"
                 if args.floor else ""))
    if nul:
        print(f"ratio_nul_vs_limit_{nul['megabytes']}MB="
              f"{nul['wall']['ruleport'] / nul['wall']['limit']:.2f}")
    last = results[-1]
    if last["size"] != 1000000:
        print(f"note: 1000000 rules not run; the last line is for {last['size']} rules")
    if args.floor:
        print(f"floor_vs_limit_1M={last['wall']['floor'] / last['wall']['limit']:.2f} "
              f"ratio_vs_floor_1M={last['wall']['ruleport'] / last['wall']['floor']:.2f}")
    print(f"ratio_vs_limit_1M={last['wall']['ruleport'] / last['wall']['limit']:.2f} "
          f"ratio_peer_over_rp_1M={last['wall']['python'] / last['wall']['ruleport']:.2f} "
          f"rss_1M_kB={last['rss']['ruleport']}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
