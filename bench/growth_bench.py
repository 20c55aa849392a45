#!/usr/bin/env python3
"""Compile time against program size, for shapes that once grew faster than
their size: a chain of small functions each calling the one before (with
constant arguments from `main`, and with arguments that vary), many
closures in one function, one long sum, and many chained `.clone()` calls.
`growth_bench.py KIVOC [CASE ...]` writes each program to a temporary
directory and prints one line per way of compiling it: the JIT (`KIVOC
p.k`), the object path (`KIVOC p.k -o p`, linked beside the runtime object
found next to KIVOC) and, for the chains, `gcc -O2 -c` on the same functions
in C. Each line gives CPU seconds (user + system), wall seconds, peak
resident MB and whether the output was the expected one. Cases are named
below; no names runs them all. Not a test: figures for a report."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile


# fn fK(a, b) { let mut s = a * K + b; while s > 100 { s = s / 2 - 1; }
#               if s % 3 == 0 { s = s + fK-1(a, b); } else { s = s - 1; } s }
# Five lines a function. `varying` has `main` call the last one in a loop
# with arguments that change, so nothing folds to a constant.
def chain_function(k, lang):
    call = f"s = s + f{k - 1}(a, b);" if k > 0 else "s = s + 1;"
    if lang == "k":
        return (f"fn f{k}(a: i64, b: i64) -> i64 {{\n    let mut s = a * {k} + b;\n"
                f"    while s > 100 {{ s = s / 2 - 1; }}\n"
                f"    if s % 3 == 0 {{ {call} }} else {{ s = s - 1; }}\n    s\n}}\n")
    return (f"static long f{k}(long a, long b) {{\n    long s = a * {k} + b;\n"
            f"    while (s > 100) {{ s = s / 2 - 1; }}\n"
            f"    if (s % 3 == 0) {{ {call} }} else {{ s = s - 1; }}\n    return s;\n}}\n")


def chain_value(n, a, b):
    values = []
    for k in range(n):
        s = a * k + b
        while s > 100:
            s = int(s / 2) - 1
        if s % 3 == 0:
            s = s + (values[k - 1] if k > 0 else 1)
        else:
            s = s - 1
        values.append(s)
    return values[-1]


def chain(lines, varying):
    def make():
        n = max(2, lines // 5)
        last = f"f{n - 1}"
        if varying:
            expected, t = None, 0
            for i in range(5):
                t = t + chain_value(n, i, t % 7)
            expected = t
            k_main = (f"fn main() -> i64 {{\n    let mut t = 0;\n"
                      f"    for i in 0..5 {{ t = t + {last}(i, t % 7); }}\n"
                      f"    println!(\"{{}}\", t);\n    0\n}}\n")
            c_main = (f"int main(void) {{\n    long t = 0;\n"
                      f"    for (long i = 0; i < 5; i++) {{ t = t + {last}(i, t % 7); }}\n"
                      f"    printf(\"%ld\\n\", t);\n    return 0;\n}}\n")
        else:
            expected = chain_value(n, 3, 4)
            k_main = f"fn main() -> i64 {{\n    println!(\"{{}}\", {last}(3, 4));\n    0\n}}\n"
            c_main = f"int main(void) {{\n    printf(\"%ld\\n\", {last}(3, 4));\n    return 0;\n}}\n"
        kivo = "".join(chain_function(k, "k") for k in range(n)) + k_main
        c = "#include <stdio.h>\n" + "".join(chain_function(k, "c") for k in range(n)) + c_main
        return kivo, f"{expected}\n", c
    return make


def closures(n):
    def make():
        lines = ["fn main() -> i64 {", "    let mut t = 0;"]
        t = 0
        for k in range(n):
            lines.append(f"    let c{k} = |x: i64| x + {k % 10};")
            lines.append(f"    t = (t + c{k}(t % 7)) % 1000003;")
            t = (t + t % 7 + k % 10) % 1000003
        lines += ["    println!(\"{}\", t);", "    0", "}"]
        return "\n".join(lines) + "\n", f"{t}\n", None
    return make


def long_sum(n):
    def make():
        return ("fn main() -> i64 {\n    let x = 3;\n    let y = x" + " + 1" * n +
                ";\n    println!(\"{}\", y);\n    0\n}\n"), f"{3 + n}\n", None
    return make


def clones(n):
    def make():
        return ("fn main() -> i64 {\n    let v = vec![1, 2, 3];\n    let w = v" + ".clone()" * n +
                ";\n    println!(\"{}\", w.len());\n    0\n}\n"), "3\n", None
    return make


CASES = {}
for _lines in (1500, 3000, 6000, 12000):
    CASES[f"chain_{_lines}"] = chain(_lines, False)
    CASES[f"varying_chain_{_lines}"] = chain(_lines, True)
for _n in (2000, 8000):
    CASES[f"closures_{_n}"] = closures(_n)
for _n in (5000, 20000):
    CASES[f"long_sum_{_n}"] = long_sum(_n)
for _n in (1500, 6000):
    CASES[f"clones_{_n}"] = clones(_n)

# A run is stopped after this long; its figure then reads ">LIMIT".
TIME_LIMIT_S = int(os.environ.get("GROWTH_BENCH_LIMIT", "600"))


def timed(cmd, cwd):
    # In a session of its own, so that a run stopped at the limit takes the
    # compiler under `time` down with it rather than leaving it running.
    p = subprocess.Popen(["/usr/bin/time", "-f", "TIMES %U %S %e %M", *cmd], cwd=cwd, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, env=dict(os.environ, NO_COLOR="1"),
                         start_new_session=True)
    try:
        stdout, stderr = p.communicate(timeout=TIME_LIMIT_S)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        return None, ""
    found = re.search(r"TIMES ([\d.]+) ([\d.]+) ([\d.]+) (\d+)", stderr)
    if not found:
        return None, stdout
    user, system, wall, kb = found.groups()
    return (float(user) + float(system), float(wall), int(kb) / 1024), stdout


def line(name, way, figures, right):
    if figures is None:
        return f"{name:22} {way:5} >{TIME_LIMIT_S}s"
    cpu, wall, mb = figures
    return f"{name:22} {way:5} cpu {cpu:8.2f}s  wall {wall:8.2f}s {mb:8.1f} MB  {'ok' if right else 'WRONG'}"


def run(kivoc, name, make):
    source, expected, c_source = make()
    runtime_object = os.path.join(os.path.dirname(kivoc), "kivo_runtime_c.o")
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "p.k"), "w") as f:
            f.write(source)
        figures, out = timed([kivoc, "p.k"], tmp)
        print(line(name, "jit", figures, out.startswith(expected)), flush=True)
        shutil.copy(runtime_object, tmp)
        figures, _ = timed([kivoc, "p.k", "-o", "p"], tmp)
        ran = subprocess.run(["./p"], cwd=tmp, capture_output=True, text=True) if figures else None
        print(line(name, "-o", figures, ran is not None and ran.stdout.startswith(expected)), flush=True)
        if c_source is not None:
            with open(os.path.join(tmp, "p.c"), "w") as f:
                f.write(c_source)
            figures, _ = timed(["gcc", "-O2", "-c", "p.c", "-o", "c.o"], tmp)
            print(line(name, "gcc", figures, True), flush=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    kivoc = os.path.abspath(sys.argv[1])
    for name in sys.argv[2:] or list(CASES):
        run(kivoc, name, CASES[name])


if __name__ == "__main__":
    main()
