"""An interleaving timer: runs a set of commands in rotating order (A B C,
B C A, C A B, ...) so that drift on the machine falls on all of them
alike, after one untimed warm-up round, and keeps for every run the wall
time, the peak resident set and the exit status. Summing the runs up
and judging them is left to the caller.
"""

import os
import statistics
import subprocess
import tempfile
import time
from dataclasses import dataclass, field


@dataclass
class command:
    name: str
    argv: list
    stdin: bytes = b""
    env: dict = None


@dataclass
class runs:
    seconds: list = field(default_factory=list)
    peak_kib: list = field(default_factory=list)
    failures: int = 0

    @property
    def median(self):
        return statistics.median(self.seconds)

    @property
    def low(self):
        return min(self.seconds)

    @property
    def high(self):
        return max(self.seconds)

    @property
    def peak_mib(self):
        return max(self.peak_kib) / 1024


def run_once(cmd, stdout=subprocess.DEVNULL):
    """Wall seconds, peak RSS in KiB and exit status of one run."""
    env = None if cmd.env is None else {**os.environ, **cmd.env}
    # Linux carries the high-water mark of a forked child across exec, so a
    # child of this (large) Python process would start at its size. GNU
    # time is small, and reports what its own child, the command, used; its
    # rusage also covers the processes the command waits for.
    with tempfile.NamedTemporaryFile("r") as peak:
        argv = ["/usr/bin/time", "-f", "%M", "-o", peak.name] + cmd.argv
        start = time.perf_counter()
        status = subprocess.run(argv, input=cmd.stdin, stdout=stdout, stderr=subprocess.DEVNULL, env=env).returncode
        seconds = time.perf_counter() - start
        kib = int(peak.read().split()[-1])
    return seconds, kib, status


def interleave(commands, rounds=5, warmup=1, progress=None):
    """Runs every command `rounds` times after `warmup` untimed rounds;
    returns {name: runs}."""
    results = {c.name: runs() for c in commands}
    for r in range(warmup + rounds):
        shift = r % len(commands)
        for cmd in commands[shift:] + commands[:shift]:
            seconds, peak, status = run_once(cmd)
            if progress:
                progress(f"{'warm-up' if r < warmup else 'round %d' % (r - warmup + 1)}: {cmd.name} {seconds:.3f} s")
            if r < warmup:
                continue
            result = results[cmd.name]
            result.seconds.append(seconds)
            result.peak_kib.append(peak)
            result.failures += status != 0
    return results
