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
    # A log that the command's first request makes grow (nginx's): the
    # command's peak RSS at that moment is kept as well, to tell what
    # reading cost from what sending added.
    reply_log: str = None


@dataclass
class runs:
    seconds: list = field(default_factory=list)
    peak_kib: list = field(default_factory=list)
    first_reply_kib: list = field(default_factory=list)
    # Exit statuses of the runs that failed; their times and sizes are left
    # out of the figures above, since a failed run measures nothing.
    failed_statuses: list = field(default_factory=list)

    @property
    def failures(self):
        return len(self.failed_statuses)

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

    @property
    def growth_after_first_reply_mib(self):
        """Median growth of the peak RSS after the first reply."""
        pairs = [p - f for p, f in zip(self.peak_kib, self.first_reply_kib) if f is not None]
        return statistics.median(pairs) / 1024 if pairs else None


def _peak_of_only_child(pid):
    """VmHWM in KiB of the one process that `pid` started, or None."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            children = f.read().split()
        with open(f"/proc/{children[0]}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (OSError, IndexError, ValueError):
        pass
    return None


def _peak_at_first_reply(child, log):
    start = os.path.getsize(log)
    while child.poll() is None:
        if os.path.getsize(log) > start:
            return _peak_of_only_child(child.pid)
        time.sleep(0.002)
    return None


def run_once(cmd, stdout=subprocess.DEVNULL):
    """Wall seconds, peak RSS in KiB, exit status of one run, and the
    peak RSS in KiB at the first reply (None without a reply log)."""
    env = None if cmd.env is None else {**os.environ, **cmd.env}
    # Linux carries the high-water mark of a forked child across exec, so a
    # child of this (large) Python process would start at its size. GNU
    # time is small, and reports what its own child, the command, used; its
    # rusage also covers the processes the command waits for.
    with tempfile.NamedTemporaryFile("r") as peak:
        argv = ["/usr/bin/time", "-f", "%M", "-o", peak.name] + cmd.argv
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=stdout, stderr=subprocess.DEVNULL, env=env)
        child.stdin.write(cmd.stdin)
        child.stdin.close()
        at_first_reply = _peak_at_first_reply(child, cmd.reply_log) if cmd.reply_log else None
        status = child.wait()
        seconds = time.perf_counter() - start
        kib = int(peak.read().split()[-1])
    return seconds, kib, status, at_first_reply


def interleave(commands, rounds=5, warmup=1, progress=None):
    """Runs every command `rounds` times after `warmup` untimed rounds;
    returns {name: runs}."""
    results = {c.name: runs() for c in commands}
    for r in range(warmup + rounds):
        shift = r % len(commands)
        for cmd in commands[shift:] + commands[:shift]:
            seconds, peak, status, at_first_reply = run_once(cmd)
            if progress:
                progress(f"{'warm-up' if r < warmup else 'round %d' % (r - warmup + 1)}: {cmd.name} {seconds:.3f} s")
            if r < warmup:
                continue
            result = results[cmd.name]
            if status != 0:
                result.failed_statuses.append(status)
                continue
            result.seconds.append(seconds)
            result.peak_kib.append(peak)
            result.first_reply_kib.append(at_first_reply)
    return results
