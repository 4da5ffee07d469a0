#!/usr/bin/env python3
"""The database server's CPU over a benchmark's measured parts, sampled from
outside the benchmark, to check the figure the benchmark prints.

    bench/serversampler.py SERVER_FOLDER -- COMMAND [ARG...]

SERVER_FOLDER is the folder the benchmark's server keeps its data in (the
first postmaster.pid below it names the server). The command runs with
LW_BENCH_MARKS set to a file of its own; a benchmark that knows that variable
writes there, for each measured part, its name, the monotonic clock's
milliseconds at its start and end, and the server CPU seconds it counted.

Every few milliseconds the sampler reads the CPU ticks of the postmaster
(its own, not its reaped children's) and of every process it runs now. A
process's ticks at an instant are those of its last sample before it (none
before its first sample: it had not started); a session that ended keeps
its last sample. The server's CPU over a part is the sum of the differences.
It shares no code and no counter with the benchmark's own count, which adds
the reaped children's time of the postmaster to its live children.
"""
import os
import subprocess
import sys
import tempfile
import time
from bisect import bisect_right

TICK = os.sysconf("SC_CLK_TCK")


def find_postmaster(folder):
    for root, _dirs, files in os.walk(folder):
        if "postmaster.pid" in files:
            with open(os.path.join(root, "postmaster.pid")) as f:
                return int(f.readline())
    return None


def ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            line = f.read()
    except OSError:
        return None
    fields = line[line.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def children(pid):
    kids = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                kids.extend(int(k) for k in f.read().split())
    except OSError:
        pass
    return kids


def main():
    if "--" not in sys.argv or sys.argv.index("--") != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    command = sys.argv[3:]
    marks = tempfile.NamedTemporaryFile(prefix="marks", delete=False)
    marks.close()
    env = dict(os.environ, LW_BENCH_MARKS=marks.name)
    process = subprocess.Popen(command, env=env)
    postmaster = None
    samples = {}  # pid -> ([ms], [ticks])
    while process.poll() is None:
        if postmaster is None:
            postmaster = find_postmaster(folder)
        if postmaster is not None:
            now = time.monotonic() * 1000
            for pid in [postmaster] + children(postmaster):
                t = ticks(pid)
                if t is not None:
                    times, values = samples.setdefault(pid, ([], []))
                    times.append(now)
                    values.append(t)
        time.sleep(0.002)
    with open(marks.name) as f:
        lines = [line.split() for line in f if line.strip()]
    os.unlink(marks.name)

    def at(pid, ms):
        times, values = samples[pid]
        i = bisect_right(times, ms)
        return values[i - 1] if i else 0

    for part, start, end, counted in lines:
        start, end, counted = float(start), float(end), float(counted)
        total = sum(at(pid, end) - at(pid, start) for pid in samples) / TICK
        ratio = counted / total if total else float("nan")
        print(f"{part}: {(end - start) / 1000:.2f} s; server CPU counted by the benchmark {counted:.2f} s,"
              f" sampled from outside {total:.2f} s; ratio {ratio:.2f}")
    sys.exit(process.returncode)


if __name__ == "__main__":
    main()
