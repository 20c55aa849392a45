#!/usr/bin/env python3
"""Builds a String of N pushes (`s.push('a')` in a loop) with a kivoc build,
run in the JIT and linked, and prints the CPU time and peak memory of each
run. Usage: string_growth.py BUILD_DIR [WORK_DIR] [N ...]
BUILD_DIR holds kivoc and kivo_runtime_c.o; N defaults to 20000 80000
320000. A run is stopped after 120 s and under a 6 GiB address space, and
then reported as such."""
import os
import pathlib
import shutil
import signal
import subprocess
import sys

PROGRAM = """fn main() {{
    let mut s = String::new();
    for _ in 0..{n} {{
        s.push('a');
    }}
    println!("{{}}", s.len());
}}
"""
LIMIT_SECONDS = 120
LIMIT_BYTES = 6 << 30


def measure(command, cwd):
    # Timed by /usr/bin/time, a small process: a child forked from this
    # one would count this interpreter's memory as its own peak.
    report = cwd / "time.out"
    limited = ["/usr/bin/time", "-f", "%U %S %M %x", "-o", str(report), "/bin/sh", "-c",
               f'ulimit -v {LIMIT_BYTES // 1024} && exec "$@"', "sh", *command]
    child = subprocess.Popen(limited, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    try:
        child.wait(timeout=LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
        return f"stopped after {LIMIT_SECONDS} s"
    fields = report.read_text().split()[-4:]
    user, system, peak_kib, code = float(fields[0]), float(fields[1]), int(fields[2]), int(fields[3])
    note = "" if code == 0 else f"  (stopped: status {code})"
    return f"{user + system:8.2f} s CPU {peak_kib / 1024:9.1f} MiB{note}"


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    work = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else "/tmp/kivo_string_bench")
    sizes = [int(n) for n in sys.argv[3:]] or [20000, 80000, 320000]
    work.mkdir(parents=True, exist_ok=True)
    shutil.copy(build / "kivo_runtime_c.o", work / "kivo_runtime_c.o")
    kivoc = str(build / "kivoc")
    for n in sizes:
        source = work / f"push{n}.k"
        source.write_text(PROGRAM.format(n=n))
        print(f"{n:>7} pushes  JIT    {measure([kivoc, source.name], work)}", flush=True)
        subprocess.run([kivoc, source.name, "-o", f"push{n}"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print(f"{n:>7} pushes  linked {measure([f'./push{n}'], work)}", flush=True)


if __name__ == "__main__":
    main()
