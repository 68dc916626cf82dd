"""An interleaving timer: runs a set of commands in rotating order (A B C,
B C A, C A B, ...) so that drift on the machine falls on all of them
alike, after one untimed warm-up round, and keeps for every run the wall
time, the peak resident set (from wait4's rusage, which covers the
children a command waits for) and the exit status. Summing the runs up
and judging them is left to the caller.
"""

import os
import statistics
import subprocess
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
    start = time.perf_counter()
    child = subprocess.Popen(cmd.argv, stdin=subprocess.PIPE, stdout=stdout, stderr=subprocess.DEVNULL, env=env)
    child.stdin.write(cmd.stdin)
    child.stdin.close()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    return seconds, usage.ru_maxrss, child.returncode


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
