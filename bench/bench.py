"""Throughput benchmark of sq_stack on a long scripted session.

Generates a session of whole numbers and the exact bytes it must produce, then
runs, interleaved and several times each, with standard input from a file and
standard output drained through a pipe:

  sq_stack                the program;
  plain, flush each read  a plain rendering (printf, scanf("%d")) that flushes
                          standard output before each read, as a session
                          driven through a pipe needs;
  plain, never flushes    the same plain rendering without the flush;
  cat (floor)             cat of the expected output: the same bytes, no work.

Every output is compared byte for byte with the expected one. Reported for
each: the median CPU time of the child (user + sys, from wait4), the ratios,
the program's write calls (strace -c) and the peak memory (ru_maxrss). Each command is
started through a small launcher (bench/measure.cpp) that reports its usage.
Run it through bench/run.sh, which builds the programs first; its options:
python3 bench/bench.py --help.

Exit status: 0 when every output is identical and every target is met, 1 when
an output differs, 2 when a target is missed.
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile

# The program's texts, from the tests' one list of them: the support package
# in tests/support, found from this file's own place.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from sq_stack_testing.texts import (EMPTY_LISTING, EMPTY_VALUE, FAIL, INSERT, LISTING,
                                    LISTING_END, LISTING_SEPARATOR, MENU, PAUSE, POPPED, SUCCESS,
                                    TOP)

# ============================ The session ==================================

CAPACITY = 100


def generate(cycles, seed, charset):
    """The session's input and expected output, both as bytes. Each cycle:
    100 pushes of random 32-bit values, a 101st push that fails, a listing,
    20 looks at the top, 101 pops (the last on an empty stack), a listing.
    Then 0 ends the run. Also returns the number of reads."""
    rng = random.Random(seed)
    enc = lambda text: text.encode(charset)
    menu = enc(MENU)
    pushed = b"\n" + enc(INSERT) + enc(SUCCESS) + b"\n" + menu
    refused = b"\n" + enc(INSERT) + enc(FAIL) + b"\n" + menu
    empty_listing = b"\n" + enc(EMPTY_LISTING) + b"\n" + menu
    listing, popped, top = enc(LISTING), enc(POPPED), enc(TOP)
    separator, listing_end = enc(LISTING_SEPARATOR), enc(LISTING_END)

    stdin, stdout = [], [menu]
    reads = 0
    for _ in range(cycles):
        stack = []
        for _ in range(CAPACITY + 1):
            value = rng.getrandbits(32) - (1 << 31)
            stdin.append(b"1\n%d\n" % value)
            if len(stack) < CAPACITY:
                stack.append(value)
                stdout.append(pushed)
            else:
                stdout.append(refused)
        reads += 2 * (CAPACITY + 1)

        stdin.append(b"4\n")
        body = separator.join(b"%d" % v for v in reversed(stack))
        stdout.append(b"\n" + listing + body + listing_end + b"\n" + menu)

        stdin.append(b"3\n" * 20)
        stdout.append((b"\n" + top + b"%d\n\n" % stack[-1] + menu) * 20)

        stdin.append(b"2\n" * (CAPACITY + 1))
        for _ in range(CAPACITY + 1):
            value = stack.pop() if stack else EMPTY_VALUE
            stdout.append(b"\n" + popped + b"%d\n\n" % value + menu)

        stdin.append(b"4\n")
        stdout.append(empty_listing)
        reads += 1 + 20 + (CAPACITY + 1) + 1
    stdin.append(b"0\n")
    stdout.append(b"\n" + enc(PAUSE) + b"\n")
    return b"".join(stdin), b"".join(stdout), reads + 1


# ============================ Running ======================================


def run_once(command, stdin_path, report_path=None):
    """Run 'command' with standard input from the file and its output drained
    through a pipe; standard error goes to 'report_path' when given. Returns
    the output and the exit status."""
    read_end, write_end = os.pipe()
    with open(stdin_path, "rb") as stdin:
        actions = [(os.POSIX_SPAWN_DUP2, stdin.fileno(), 0), (os.POSIX_SPAWN_DUP2, write_end, 1)]
        if report_path:
            actions.append((os.POSIX_SPAWN_OPEN, 2, report_path,
                            os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
        try:
            pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
        finally:
            os.close(write_end)
    chunks = []
    with os.fdopen(read_end, "rb", buffering=0) as pipe:
        while True:
            chunk = pipe.read(1 << 20)
            if not chunk:
                break
            chunks.append(chunk)
    _, status = os.waitpid(pid, 0)
    return b"".join(chunks), os.waitstatus_to_exitcode(status)


def pick_cpus(pin):
    """The CPUs for the measured command and for the drain: two different
    ones ("apart", the default), the same one ("together"), or None for no
    pinning ("none", or a single CPU). Pinned, the figures do not depend on
    where the scheduler happens to put the two ends of the pipe; unpinned,
    the cost of a write per prompt varies threefold from run to run."""
    cpus = sorted(os.sched_getaffinity(0))
    if pin == "none" or len(cpus) < 2:
        return None
    return (cpus[-1], cpus[-2] if pin == "apart" else cpus[-1])


def measure(launcher, command, stdin_path, report_path, cpus):
    """Run 'command' once through the launcher, on the first of 'cpus' while
    this process drains its output on the second. Returns its output, its exit
    status, its user and system CPU seconds and its peak memory in KiB."""
    if cpus:
        os.sched_setaffinity(0, {cpus[1]})
        command = ["-c", str(cpus[0])] + command
    output, status = run_once([launcher] + command, stdin_path, report_path)
    with open(report_path, encoding="ascii") as f:
        fields = f.read().split("\n")[-2].split()
    if status != 0 or len(fields) != 4:
        sys.exit(f"the launcher failed on {command}: status {status}")
    return output, int(fields[0]), float(fields[1]), float(fields[2]), int(fields[3])


def count_writes(command, stdin_path):
    """The number of write calls 'command' makes on the session, from
    strace -c, its output drained through a pipe as in the timed runs."""
    with tempfile.TemporaryDirectory() as folder:
        summary = os.path.join(folder, "summary")
        traced = ["strace", "-f", "-c", "-e", "trace=write", "-o", summary, "--"] + command
        run_once(traced, stdin_path)
        with open(summary, encoding="latin-1") as f:
            for line in f:
                fields = line.split()
                if fields and fields[-1] == "write":
                    return int(fields[3])
    return 0


# ============================ Reporting ====================================


def mib(kib):
    return f"{kib / 1024:.2f} MiB"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the sq_stack executable")
    parser.add_argument("--plain-flush", required=True, help="plain rendering, flushing")
    parser.add_argument("--plain-noflush", required=True, help="plain rendering, no flush")
    parser.add_argument("--measure", required=True, help="the benchmark's launcher")
    parser.add_argument("--workdir", required=True, help="where the session files go")
    parser.add_argument("--charset", default="GBK")
    parser.add_argument("--cycles", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=7, help="timed runs of each")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--pin", choices=["apart", "together", "none"], default="apart",
                        help="measured command and drain on two CPUs, on one, or unpinned")
    parser.add_argument("--smoke", action="store_true",
                        help="20 cycles, one run each, check the bytes only")
    args = parser.parse_args()
    if args.smoke:
        args.cycles, args.runs = 20, 1

    stdin, expected, reads = generate(args.cycles, args.seed, args.charset)
    os.makedirs(args.workdir, exist_ok=True)
    # Each session its own files, named after what makes it, so that a
    # command run on one afterwards (HACKING's callgrind line) reads that
    # session whatever other sessions ran since.
    name = os.path.join(args.workdir, f"{args.cycles}-cycles-seed-{args.seed}-{args.charset}")
    stdin_path, expected_path = name + ".in", name + ".out"
    with open(stdin_path, "wb") as f:
        f.write(stdin)
    with open(expected_path, "wb") as f:
        f.write(expected)
    print(f"session: {args.cycles} cycles, {reads} reads, {len(stdin) / 1e6:.1f} MB in, "
          f"{len(expected) / 1e6:.1f} MB out (seed {args.seed}): {stdin_path}")

    variants = [("sq_stack", [os.path.abspath(args.program)]),
                ("plain, flush each read", [os.path.abspath(args.plain_flush)]),
                ("plain, never flushes", [os.path.abspath(args.plain_noflush)]),
                ("cat (floor)", ["cat", expected_path])]
    cpu = {name: [] for name, _ in variants}
    user = {name: [] for name, _ in variants}
    system = {name: [] for name, _ in variants}
    rss = {name: [] for name, _ in variants}
    identical = {name: True for name, _ in variants}
    report_path = os.path.join(args.workdir, "usage")
    cpus = pick_cpus(args.pin)
    for _ in range(args.runs):
        for name, command in variants:
            output, status, utime, stime, maxrss = measure(args.measure, command, stdin_path,
                                                           report_path, cpus)
            if output != expected or status != 0:
                identical[name] = False
            user[name].append(utime)
            system[name].append(stime)
            cpu[name].append(utime + stime)
            rss[name].append(maxrss)

    failed = False
    for name, _ in variants:
        verdict = "identical" if identical[name] else "DIFFERS (or exit status not 0)"
        print(f"  output of {name:<24} {verdict}")
        failed |= not identical[name]
    if failed:
        return 1
    if args.smoke:
        return 0

    where = f"run on CPU {cpus[0]}, drained on CPU {cpus[1]}" if cpus else "not pinned"
    print(f"\n{args.runs} runs each, interleaved; standard output drained through a pipe"
          f" ({where})")
    print(f"  {'':<24} {'CPU (median)':>12} {'user':>8} {'sys':>8} {'peak RSS':>10}")
    median = statistics.median
    for name, _ in variants:
        print(f"  {name:<24} {median(cpu[name]):>10.3f} s {median(user[name]):>8.3f}"
              f" {median(system[name]):>8.3f} {mib(median(rss[name])):>10}")
    if shutil.which("strace"):
        print(f"  sq_stack write calls (strace -c): {count_writes(variants[0][1], stdin_path)}")
    else:
        print("  strace not found: write calls not counted")

    program = median(cpu["sq_stack"])
    floor = median(cpu["cat (floor)"])
    flush = median(cpu["plain, flush each read"])
    noflush = median(cpu["plain, never flushes"])
    memory = median(rss["sq_stack"])
    plain_memory = min(median(rss["plain, flush each read"]), median(rss["plain, never flushes"]))
    targets = [
        (f"sq_stack / cat floor          {program / floor:6.2f} x", "<= 2.0", program <= 2.0 * floor),
        (f"plain flush / sq_stack        {flush / program:6.2f} x", ">= 8", flush >= 8 * program),
        (f"plain no flush / sq_stack     {noflush / program:6.2f} x", ">= 2", noflush >= 2 * program),
        (f"peak memory sq_stack / plain  {memory / plain_memory:6.2f} x", "<= 1", memory <= plain_memory),
    ]
    print("\nratios (target):")
    missed = False
    for text, target, met in targets:
        print(f"  {text}   ({target:>6})  {'met' if met else 'MISSED'}")
        missed |= not met
    return 2 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
