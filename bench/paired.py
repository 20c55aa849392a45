#!/usr/bin/env python3
"""Times two shell commands in turn, A B A B ..., and prints the median of
the ratios taken pair by pair, so a ratio holds while the machine's speed
drifts. Usage: paired.py PAIRS LABEL 'COMMAND A' 'COMMAND B' [A_SCALE]
A's time is divided by A_SCALE (default 1) before the ratio; one warm-up run
of each goes first and is not counted. Prints one line:
LABEL  ratio (min-max)  A median s  B median s  A peak RSS MiB."""
import os
import statistics
import subprocess
import sys
import time


def run(command):
    start = time.monotonic()
    child = subprocess.Popen(["/bin/sh", "-c", command], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    elapsed = time.monotonic() - start
    if child.returncode != 0:
        sys.exit(f"command failed with status {child.returncode}: {command}")
    return elapsed, usage.ru_maxrss / 1024.0


def main():
    pairs, label, a, b = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    scale = float(sys.argv[5]) if len(sys.argv) > 5 else 1.0
    run(a)
    run(b)
    ratios, a_times, b_times, peaks = [], [], [], []
    for _ in range(pairs):
        ta, peak = run(a)
        tb, _ = run(b)
        a_times.append(ta / scale)
        b_times.append(tb)
        ratios.append(ta / scale / tb)
        peaks.append(peak)
    print(f"{label:<28} {statistics.median(ratios):6.2f}x ({min(ratios):.2f}-{max(ratios):.2f})"
          f"  A {statistics.median(a_times):8.4f} s  B {statistics.median(b_times):8.4f} s"
          f"  A peak {max(peaks):7.1f} MiB", flush=True)
    print(f"RATIO {statistics.median(ratios)}", file=sys.stderr)


if __name__ == "__main__":
    main()
