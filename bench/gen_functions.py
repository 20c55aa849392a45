#!/usr/bin/env python3
"""Writes the same program of small functions in kivo and in C, for comparing
compile throughput: `gen_functions.py LINES OUT_DIR` writes OUT_DIR/fnsLINES.k
and OUT_DIR/fnsLINES.c of about LINES lines each. Every function mixes
arithmetic, a loop and branches; some call an earlier one; `main` calls them
all and prints one checksum, the same in both languages."""
import os
import sys

LINES_PER_FUNCTION = 13


def kivo_function(i):
    call = f"f{i // 2}(s % 50, b) % 13" if i > 0 else "b % 13"
    return f"""fn f{i}(a: i64, b: i64) -> i64 {{
    let mut s = a * {i % 7 + 2} + b;
    let mut k = 0;
    while k < {i % 5 + 2} {{
        if s % 2 == 0 {{
            s = s / 2 + k;
        }} else {{
            s = (s * 3 + 1) % 100003;
        }}
        k = k + 1;
    }}
    s + {call}
}}
"""


def c_function(i):
    call = f"f{i // 2}(s % 50, b) % 13" if i > 0 else "b % 13"
    return f"""static long f{i}(long a, long b) {{
    long s = a * {i % 7 + 2} + b;
    long k = 0;
    while (k < {i % 5 + 2}) {{
        if (s % 2 == 0) {{
            s = s / 2 + k;
        }} else {{
            s = (s * 3 + 1) % 100003;
        }}
        k = k + 1;
    }}
    return s + {call};
}}
"""


def main():
    lines, out_dir = int(sys.argv[1]), sys.argv[2]
    # Each function is 13 lines and takes one line in `main`.
    count = max(1, (lines - 8) // (LINES_PER_FUNCTION + 1))
    calls = [f"    total = (total + f{i}({i % 90}, total % 1000)) % 1000003;\n" for i in range(count)]
    kivo = ["// Generated: small functions for compile throughput.\n"]
    kivo += [kivo_function(i) for i in range(count)]
    kivo += ["fn main() -> i64 {\n", "    let mut total = 0;\n", *calls, "    println(total);\n", "    0\n", "}\n"]
    c = ["// Generated: small functions for compile throughput.\n", "#include <stdio.h>\n"]
    c += [c_function(i) for i in range(count)]
    c += ["int main(void) {\n", "    long total = 0;\n", *calls, '    printf("%ld\\n", total);\n',
          '    printf("Result: %d\\n", 0);\n', "    return 0;\n", "}\n"]
    os.makedirs(out_dir, exist_ok=True)
    for ext, text in (("k", kivo), ("c", c)):
        with open(os.path.join(out_dir, f"fns{lines}.{ext}"), "w") as f:
            f.write("".join(text))


if __name__ == "__main__":
    main()
