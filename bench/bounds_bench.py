#!/usr/bin/env python3
"""Inputs a user can write that once made kivoc run for minutes or take
gigabytes: compile-time evaluation, deep type nesting, long `||` chains, big
array literals, many statements, and loops that keep struct results or
evaluate array literals (short or long, or written over their own variable),
and functions with thousands of checked operations (`%`, indexing, `?`, `||`
of calls) or an array literal of many computed elements or calls, beside
straight-line code of the same length. `bounds_bench.py KIVOC [CASE ...]` writes each
program to a temporary directory, runs `KIVOC program.k` under /usr/bin/time -v and prints
one line per case: wall seconds, peak resident MB and whether the output was
the expected one. Cases are named below; no names runs them all."""
import os
import re
import subprocess
import sys
import tempfile


def fib40():
    return ("const fn fib(n: i64) -> i64 { if n < 2 { n } else { fib(n - 1) + fib(n - 2) } }\n"
            "const F: i64 = fib(40);\n"
            "fn main() -> i64 { println(F); 0 }\n"), "102334155\n"


def array_doubling():
    return ("const fn grow() -> i64 { let mut a = [1]; for i in 0..40 { a = [a, a]; } 1 }\n"
            "const G: i64 = grow();\n"
            "fn main() -> i64 { println(7); 0 }\n"), "7\n"


def spin_forty():
    lines = ["const fn spin(n: i64) -> i64 { let mut i = 0; while i < n { i = i + 1; } i }",
             "fn main() -> i64 {"]
    for k in range(40):
        lines.append(f"    let a{k} = spin({9000000 + k});")
    lines.append("    println(a39);")
    lines.append("    0")
    lines.append("}")
    return "\n".join(lines) + "\n", "9000039\n"


def nested_chain(n):
    def make():
        lines = ["fn main() -> i64 {", "    let a0 = [1];"]
        for k in range(1, n):
            lines.append(f"    let a{k} = [a{k - 1}];")
        lines.append("    println(7);")
        lines.append("    0")
        lines.append("}")
        return "\n".join(lines) + "\n", "7\n"
    return make


def literal_loop():
    return ("fn main() -> i64 {\n"
            "    let mut s = 0;\n"
            "    let mut i = 0;\n"
            "    while i < 10000000 {\n"
            "        let a = [i, i + 1, i + 2];\n"
            "        s = s + a[1];\n"
            "        i = i + 1;\n"
            "    }\n"
            "    println(s);\n"
            "    0\n"
            "}\n"), "50000005000000\n"


def long_literal_loop():
    return ("fn main() -> i64 {\n"
            "    let mut s = 0;\n"
            "    let mut i = 0;\n"
            "    while i < 1000000 {\n"
            "        let a = [i; 1000];\n"
            "        s = s + a[999];\n"
            "        i = i + 1;\n"
            "    }\n"
            "    println(s);\n"
            "    0\n"
            "}\n"), "499999500000\n"


def overwritten_literals():
    return ("fn main() -> i64 {\n"
            "    let mut a = [0; 1000];\n"
            "    let mut b = [0, 0, 0];\n"
            "    let mut i = 0;\n"
            "    while i < 1000000 {\n"
            "        a = [a[999] + 1; 1000];\n"
            "        b = [i, i + 1, b[2] + 1];\n"
            "        i = i + 1;\n"
            "    }\n"
            "    println(a[0] + b[2]);\n"
            "    0\n"
            "}\n"), "2000000\n"


def or_chain(n):
    def make():
        terms = " || ".join(f"x == {k + 1}" for k in range(n))
        return ("fn main() -> i64 {\n"
                "    let x = 0;\n"
                f"    if {terms} {{ println(1); }} else {{ println(0); }}\n"
                "    0\n"
                "}\n"), "0\n"
    return make


def big_literal(n):
    def make():
        body = ", ".join(str(k % 1000) for k in range(n))
        return ("fn main() -> i64 {\n"
                f"    let a = [{body}];\n"
                "    println(a[" + str(n - 1) + "]);\n"
                "    0\n"
                "}\n"), f"{(n - 1) % 1000}\n"
    return make


def statements(n):
    def make():
        return ("fn main() -> i64 {\n    let mut x = 0;\n" + "    x = x + 1;\n" * n +
                "    println(x);\n    0\n}\n"), f"{n}\n"
    return make


# Checked operations in one function: each `%`, index, `?` or `||` term
# brings a branch to a stop of its own, and compile time once grew with the
# square of their number. `plain_steps` is the same length without checks.
def steps(n, checked):
    def make():
        op = "%" if checked else "&"
        m = 1000003 if checked else 1048575
        lines = ["fn main() -> i64 {", "    let mut x = 1;"]
        x = 1
        for k in range(n):
            lines.append(f"    x = (x * 3 + {k % 97}) {op} {m};")
            x = (x * 3 + k % 97) % m if checked else (x * 3 + k % 97) & m
        lines += ["    println(x);", "    0", "}"]
        return "\n".join(lines) + "\n", f"{x}\n"
    return make


def index_reads(n):
    def make():
        a = [3, 1, 4, 1, 5, 9, 2, 6]
        lines = ["fn total(a: [i64; 8], first: i64) -> i64 {", "    let mut s = 0;", "    let mut j = first;"]
        s = 0
        j = 1
        for k in range(n):
            lines.append(f"    s = s + a[j]; j = (j + {k % 5 + 1}) % 8;")
            s += a[j]
            j = (j + k % 5 + 1) % 8
        lines += ["    s", "}", "fn main() -> i64 {", f"    println(total({a}, 1));", "    0", "}"]
        return "\n".join(lines) + "\n", f"{s}\n"
    return make


def question_marks(n):
    def make():
        lines = ["fn get(k: i64) -> Option<i64> { if k < 0 { None } else { Some(k) } }",
                 "fn sum(x: i64) -> Option<i64> {", "    let mut s = 0;"]
        for k in range(n):
            lines.append(f"    s = s + get(x + {k % 89})?;")
        lines += ["    Some(s)", "}", "fn main() -> i64 {", "    println(sum(1).unwrap());", "    0", "}"]
        return "\n".join(lines) + "\n", f"{sum(1 + k % 89 for k in range(n))}\n"
    return make


def or_calls(n):
    def make():
        terms = " || ".join(f"hit(x, {k})" for k in range(n))
        return ("fn hit(x: i64, k: i64) -> bool { x == k }\n"
                f"fn any(x: i64) -> bool {{ {terms} }}\n"
                "fn main() -> i64 {\n"
                "    if any(-1) { println(1); } else { println(0); }\n"
                "    0\n"
                "}\n"), "0\n"
    return make


def computed_literal(n):
    def make():
        body = ", ".join(f"x * {k % 13} + {k % 101}" for k in range(n))
        k = n - 1
        return ("fn last(x: i64) -> i64 {\n"
                f"    let a = [{body}];\n"
                f"    a[{k}]\n"
                "}\n"
                "fn main() -> i64 {\n"
                "    println(last(7));\n"
                "    0\n"
                "}\n"), f"{7 * (k % 13) + k % 101}\n"
    return make


def copies_literal(n):
    def make():
        body = ", ".join("x" for _ in range(n))
        return ("fn last(x: i64) -> i64 {\n"
                f"    let a = [{body}];\n"
                f"    a[{n - 1}]\n"
                "}\n"
                "fn main() -> i64 {\n"
                "    println(last(7));\n"
                "    0\n"
                "}\n"), "7\n"
    return make


def calls_literal(n):
    def make():
        body = ", ".join(f"f({k})" for k in range(n))
        return ("fn f(k: i64) -> i64 { k * 3 + 1 }\n"
                "fn main() -> i64 {\n"
                f"    let a = [{body}];\n"
                f"    println(a[{n - 1}]);\n"
                "    0\n"
                "}\n"), f"{3 * (n - 1) + 1}\n"
    return make


# The elements of `computed_literal` added up statement by statement: the
# straight-line code of the same length that a literal's compile is held to.
def computed_statements(n):
    def make():
        lines = ["fn total(x: i64) -> i64 {", "    let mut s = 0;"]
        lines += [f"    s = s + x * {k % 13} + {k % 101};" for k in range(n)]
        lines += ["    s", "}", "fn main() -> i64 {", "    println(total(7));", "    0", "}"]
        return "\n".join(lines) + "\n", f"{sum(7 * (k % 13) + k % 101 for k in range(n))}\n"
    return make


def struct_rounds():
    return ("struct P { x: i64, y: i64, z: i64 }\n"
            "fn mk(i: i64) -> P { P { x: i, y: i * 2, z: i % 7 } }\n"
            "fn main() -> i64 {\n"
            "    let mut prev = mk(0);\n"
            "    let mut i = 0;\n"
            "    while i < 10000000 {\n"
            "        prev = mk(i);\n"
            "        i = i + 1;\n"
            "    }\n"
            "    println(prev.x);\n"
            "    0\n"
            "}\n"), "9999999\n"


CASES = {
    "fib40": fib40,
    "array_doubling": array_doubling,
    "spin_forty": spin_forty,
    "nested_chain_2000": nested_chain(2000),
    "nested_chain_20000": nested_chain(20000),
    "literal_loop": literal_loop,
    "long_literal_loop": long_literal_loop,
    "overwritten_literals": overwritten_literals,
    "or_chain_20000": or_chain(20000),
    "big_literal_40000": big_literal(40000),
    "statements_100000": statements(100000),
    "struct_rounds": struct_rounds,
}
for _n in (4000, 16000):
    CASES[f"plain_steps_{_n}"] = steps(_n, False)
    CASES[f"mod_steps_{_n}"] = steps(_n, True)
    CASES[f"index_reads_{_n}"] = index_reads(_n)
    CASES[f"question_marks_{_n}"] = question_marks(_n)
    CASES[f"or_calls_{_n}"] = or_calls(_n)
for _n in (10000, 100000):
    CASES[f"computed_literal_{_n}"] = computed_literal(_n)
    CASES[f"copies_literal_{_n}"] = copies_literal(_n)
    CASES[f"calls_literal_{_n}"] = calls_literal(_n)
    CASES[f"computed_statements_{_n}"] = computed_statements(_n)

# A case is stopped after this long; its figure then reads ">LIMIT".
TIME_LIMIT_S = int(os.environ.get("BOUNDS_BENCH_LIMIT", "120"))
# And past this much memory (ulimit -v, in KB).
MEMORY_LIMIT_KB = int(os.environ.get("BOUNDS_BENCH_MEMORY_KB", str(6 * 1024 * 1024)))


def run(kivoc, name, make):
    source, expected = make()
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, name + ".k")
        with open(path, "w") as f:
            f.write(source)
        cmd = ["bash", "-c", f'ulimit -v {MEMORY_LIMIT_KB}; exec /usr/bin/time -v "$0" "$1"', kivoc, path]
        try:
            p = subprocess.run(cmd, cwd=tmp, capture_output=True, text=True, timeout=TIME_LIMIT_S,
                               env=dict(os.environ, NO_COLOR="1"))
        except subprocess.TimeoutExpired:
            return f"{name:22} >{TIME_LIMIT_S}s"
        wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", p.stderr)
        rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr)
        seconds = 0.0
        if wall:
            seconds = int(wall.group(1) or 0) * 3600 + int(wall.group(2)) * 60 + float(wall.group(3))
        mb = int(rss.group(1)) / 1024 if rss else 0.0
        right = p.stdout.startswith(expected)
        status = "ok" if right else f"WRONG output {p.stdout[:60]!r}"
        return f"{name:22} {seconds:8.2f}s {mb:9.1f} MB  {status}"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    kivoc = os.path.abspath(sys.argv[1])
    names = sys.argv[2:] or list(CASES)
    for name in names:
        print(run(kivoc, name, CASES[name]), flush=True)


if __name__ == "__main__":
    main()
