#!/usr/bin/env python3
"""Counts the mutants of valid program tests that rustc refuses and kivoc runs.

Each valid program test (tests/programs/NAME.k exiting 0, without arguments
or module files of its own) that rustc compiles as it is gives mutants of one
to three changes each, of these kinds:

    operator   one binary operator swapped for another (`+` for `-`, `<` for `<=`)
    number     an integer literal replaced (0, -1, i64::MIN, i64::MAX, 300, ...)
    name       a name replaced by another name the program binds
    wrapping   a name or number wrapped: (x as u8), Some(x), [x; 3], (&x), (*x), x[0]
    statement  `break;` or `println(0);` put in as a statement of its own
    delete     one line deleted
    swap       one line swapped with the next

rustc judges each mutant (does it compile?) and kivoc runs it in the JIT. A
mutant rustc refuses that kivoc runs, to status 0 or to a stop at run time,
is a survivor: a program Rust refuses that kivo does not. Survivors are
written to the work directory with rustc's first error beside them, and are
counted by rustc's error and by the kinds of change that made them. Kinds
kivo keeps on purpose or names as limits in its README are counted apart:
borrow checking, the i64 default of an integer nothing types, constant
arithmetic that wraps, the integer `if`/`while` condition, the optional `;`
and the host calls (`println(x)`).

    scripts/refusal_mutants.py --kivoc build/kivoc --mutants 5000 --jobs 4
    scripts/refusal_mutants.py --kinds delete,swap --mutants 800   # lines only
"""
import argparse
import collections
import concurrent.futures
import os
import pathlib
import random
import re
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
KINDS = ("operator", "number", "name", "wrapping", "statement", "delete", "swap")


def valid_programs(programs):
    for source in sorted(programs.glob("*.k")):
        stem = source.with_suffix("")
        status = stem.with_suffix(".status")
        if status.exists() and status.read_text().strip() != "0":
            continue
        if any(stem.with_suffix(s).exists() for s in (".args", ".files")):
            continue
        yield source


RUSTC_ERROR = re.compile(r":(\d+):(\d+): error(?:\[(E\d+)\])?: (.*)")
MAIN_GIVING_I64 = re.compile(r"\bfn\s+main\s*\(\s*\)\s*->\s*i64\b")


def as_rust(text):
    """`text` as rustc reads it: a `main` giving an i64 (its value the JIT's
    result line) is called by one that gives nothing."""
    if not MAIN_GIVING_I64.search(text):
        return text
    return MAIN_GIVING_I64.sub("fn kivo_main() -> i64", text) + "\nfn main() { kivo_main(); }\n"


class RustcError:
    def __init__(self, code, message, line):
        self.code, self.message, self.line = code, message, line

    def __str__(self):
        return f"{self.code} {self.message}".strip()


def rustc_error(text, work, name, timeout):
    """rustc's first error for `text`, None when it compiles, "timeout" when
    rustc does not answer in time."""
    rs = work / f"{name}.rs"
    rs.write_text(as_rust(text))
    try:
        run = subprocess.run(["rustc", "--edition", "2021", "--crate-name", "mutant", "--emit=metadata",
                              "--error-format=short", "-o", str(work / f"{name}.rmeta"), str(rs)],
                             capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "timeout"
    finally:
        (work / f"{name}.rmeta").unlink(missing_ok=True)
    rs.unlink(missing_ok=True)
    if run.returncode == 0:
        return None
    lines = as_rust(text).split("\n")
    for found in map(RUSTC_ERROR.search, run.stderr.splitlines()):
        if found:
            row = int(found.group(1)) - 1
            return RustcError(found.group(3) or "", found.group(4), lines[row] if 0 <= row < len(lines) else "")
    return RustcError("", "error", "")


# --- changes ---------------------------------------------------------------

OPERATORS = {
    "+": ["-", "*"], "-": ["+", "*"], "*": ["+", "/"], "/": ["%", "*"], "%": ["/", "+"],
    "<": ["<=", ">"], ">": [">=", "<"], "<=": ["<", ">="], ">=": [">", "<="],
    "==": ["!=", "<="], "!=": ["==", ">"], "&&": ["||", "&"], "||": ["&&", "|"],
    "&": ["|", "&&"], "|": ["&", "||"], "^": ["|", "&"], "<<": [">>", "*"], ">>": ["<<", "/"],
    "+=": ["-=", "=", "*="], "-=": ["+=", "="], "*=": ["+=", "/="], "/=": ["*=", "%="], "%=": ["/="],
    "=": ["+=", "=="],
}
OPERATOR = re.compile(r"(?<=\s)(<<=|>>=|\+=|-=|\*=|/=|%=|==|!=|<=|>=|&&|\|\||<<|>>|[-+*/%<>&|^=])(?=\s)")
NUMBER = re.compile(r"(?<![\w.])\d[\d_]*(?![\w.])")
NUMBERS = ["0", "1", "-1", "2", "i64::MIN", "i64::MAX", "255", "256", "300", "-129", "70000",
           "4294967296", "2.5"]
IDENT = re.compile(r"(?<![\w.:'])[a-z_][a-z0-9_]*(?![\w!(])")
BINDING = re.compile(r"\b(?:let\s+(?:mut\s+)?|for\s+|mut\s+|\|\s*)([a-z_][a-z0-9_]*)\b")
PARAM = re.compile(r"[(,]\s*(?:mut\s+)?([a-z_][a-z0-9_]*)\s*:")
KEYWORDS = set("""as break const continue crate else enum extern false fn for if impl in let loop match mod
move mut pub ref return self static struct super trait true type unsafe use where while async await dyn
macro_rules union _""".split())
WRAPS = ["({} as u8)", "Some({})", "[{}; 3]", "(&{})", "(*{})", "{}[0]"]
STATEMENTS = ["break;", "println(0);"]


def code_spans(text):
    """The parts of `text` outside string and char literals and comments."""
    spans, start, k = [], 0, 0
    while k < len(text):
        if text.startswith("//", k):
            spans.append((start, k))
            k = text.find("\n", k)
            k = len(text) if k < 0 else k
            start = k
        elif text[k] == '"':
            spans.append((start, k))
            k += 1
            while k < len(text) and text[k] != '"':
                k += 2 if text[k] == "\\" else 1
            k += 1
            start = k
        else:
            k += 1
    spans.append((start, len(text)))
    return spans


def matches_in_code(pattern, text):
    return [m for a, b in code_spans(text) for m in pattern.finditer(text, a, b)]


def replace(text, match, new):
    return text[:match.start()] + new + text[match.end():]


def change_operator(text, rng):
    found = matches_in_code(OPERATOR, text)
    if not found:
        return None
    m = rng.choice(found)
    return replace(text, m, rng.choice(OPERATORS[m.group(0)]))


def change_number(text, rng):
    found = matches_in_code(NUMBER, text)
    if not found:
        return None
    m = rng.choice(found)
    others = [n for n in NUMBERS + [str(int(m.group(0).replace("_", "")) + 1)] if n != m.group(0)]
    return replace(text, m, rng.choice(others))


def bound_names(text):
    names = {m.group(1) for m in BINDING.finditer(text)} | {m.group(1) for m in PARAM.finditer(text)}
    return sorted(names - KEYWORDS)


def uses(text):
    """Uses of names the program binds (not the binding places themselves)."""
    names = set(bound_names(text))
    return [m for m in matches_in_code(IDENT, text)
            if m.group(0) in names and not re.search(r"(let|for|mut|fn)\s+$", text[max(0, m.start() - 8):m.start()])]


def change_name(text, rng):
    found, names = uses(text), bound_names(text)
    if not found or len(names) < 2:
        return None
    m = rng.choice(found)
    return replace(text, m, rng.choice([n for n in names if n != m.group(0)]))


def change_wrapping(text, rng):
    found = uses(text) + matches_in_code(NUMBER, text)
    if not found:
        return None
    m = rng.choice(found)
    return replace(text, m, rng.choice(WRAPS).format(m.group(0)))


def body_lines(lines):
    return [k for k, line in enumerate(lines)
            if line.startswith((" ", "\t")) and line.rstrip().endswith((";", "{")) and "//" not in line]


def change_statement(text, rng):
    lines = text.split("\n")
    places = body_lines(lines)
    if not places:
        return None
    k = rng.choice(places)
    indent = re.match(r"\s*", lines[k + 1] if k + 1 < len(lines) else lines[k]).group(0)
    return "\n".join(lines[:k + 1] + [indent + rng.choice(STATEMENTS)] + lines[k + 1:])


def code_lines(lines):
    return [k for k, line in enumerate(lines) if line.strip() and not line.strip().startswith("//")]


def change_delete(text, rng):
    lines = text.split("\n")
    places = code_lines(lines)
    if not places:
        return None
    k = rng.choice(places)
    return "\n".join(lines[:k] + lines[k + 1:])


def change_swap(text, rng):
    lines = text.split("\n")
    places = [k for k in code_lines(lines) if k + 1 < len(lines) and lines[k + 1].strip() and lines[k + 1] != lines[k]]
    if not places:
        return None
    k = rng.choice(places)
    return "\n".join(lines[:k] + [lines[k + 1], lines[k]] + lines[k + 2:])


CHANGES = {"operator": change_operator, "number": change_number, "name": change_name,
           "wrapping": change_wrapping, "statement": change_statement, "delete": change_delete,
           "swap": change_swap}


def mutant(text, rng, kinds):
    """One mutant of one to three changes: (the kinds applied, its text)."""
    applied = []
    for _ in range(rng.randint(1, 3)):
        kind = rng.choice(kinds)
        changed = CHANGES[kind](text, rng)
        if changed is not None and changed != text:
            text = changed
            applied.append(kind)
    return applied, text


# --- judging ---------------------------------------------------------------

def kivoc_runs(kivoc, text, stdin, work, name, timeout):
    """'refused' (a compile error), 'ran' (status 0), or 'stopped' (any other
    end of the program: a fault, a panic, a hang)."""
    # A directory of its own: a compile writes its cache and stubs where it runs.
    with tempfile.TemporaryDirectory(dir=work) as home:
        source = pathlib.Path(home) / f"{name}.k"
        source.write_text(text)
        try:
            run = subprocess.run([str(kivoc), str(source)], capture_output=True, text=True, timeout=timeout,
                                 cwd=home, errors="replace", input=stdin, env={**os.environ, "NO_COLOR": "1"})
        except subprocess.TimeoutExpired:
            return "stopped"
    if run.returncode == 1 and re.search(r"^(error\[|Error: )", run.stderr, re.MULTILINE):
        return "refused"
    return "ran" if run.returncode == 0 else "stopped"


BORROW_CODES = {"E0382", "E0499", "E0502", "E0503", "E0505", "E0506", "E0507", "E0373", "E0597", "E0716",
                "E0106", "E0621", "E0713", "E0500", "E0501", "E0508", "E0509"}


def set_apart(error, kinds):
    """Why a survivor is of a kind kivo keeps or names as a limit, or None."""
    text = error.message
    if error.code in BORROW_CODES or "lifetime may not live long enough" in text or "borrowed data escapes" in text:
        return "borrow checking (README)"
    if error.code in {"E0282", "E0283"} or "literal out of range for `i32`" in text:
        return "the i64 default (README)"
    if "arithmetic operation will overflow" in text:
        return "arithmetic that wraps (README)"
    if error.code == "E0308" and "expected `bool`, found integer" in text and re.search(r"\b(if|while)\b", error.line):
        return "integer condition (decision)"
    if re.match(r"expected (one of .*)?`;`", text) or "expected `;`" in text:
        return "optional `;` (decision)"
    if "println" in text and error.code in {"E0423", "E0425"}:
        return "host calls (decision)"
    return None


def kind_of(error):
    """The error without the names and numbers of one program."""
    return f"{error.code} {re.sub(r'[0-9]+', 'N', re.sub(r'`[^`]*`', '`_`', error.message))}".strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kivoc", default=str(ROOT / "build" / "kivoc"))
    parser.add_argument("--programs", default=str(ROOT / "tests" / "programs"))
    parser.add_argument("--mutants", type=int, default=1000, help="mutants judged by both rustc and kivoc")
    parser.add_argument("--kinds", default=",".join(KINDS), help="kinds of change, comma-separated")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", default=None, help="where survivors are kept (default: a new temporary one)")
    args = parser.parse_args()

    kinds = args.kinds.split(",")
    for kind in kinds:
        if kind not in CHANGES:
            parser.error(f"unknown kind {kind!r}: one of {', '.join(KINDS)}")
    args.kivoc = str(pathlib.Path(args.kivoc).resolve())
    work = pathlib.Path(args.work or tempfile.mkdtemp(prefix="refusal_mutants_"))
    work.mkdir(parents=True, exist_ok=True)
    scratch = work / "scratch"
    scratch.mkdir(exist_ok=True)
    rng = random.Random(args.seed)
    programs = list(valid_programs(pathlib.Path(args.programs)))
    rng.shuffle(programs)

    def compiles(source):
        return rustc_error(source.read_text(), scratch, f"{source.stem}.orig", args.timeout) is None

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        programs = [p for p, ok in zip(programs, pool.map(compiles, programs)) if ok]
    if not programs:
        parser.error("no program test compiles with rustc as it is")

    # The same number of mutants from every program, as near as the total allows.
    plan = []
    for k in range(args.mutants):
        source = programs[k % len(programs)]
        plan.append((source, k // len(programs)))

    def judge(item):
        source, index = item
        local = random.Random(f"{args.seed}:{source.stem}:{index}")
        applied, text = mutant(source.read_text(), local, kinds)
        name = f"{source.stem}.m{index}"
        if not applied:
            return source, applied, text, None, "unchanged"
        error = rustc_error(text, scratch, name, args.timeout)
        if error == "timeout":
            return source, applied, text, None, "unchanged"
        stdin_file = source.with_suffix(".stdin")
        stdin = stdin_file.read_text() if stdin_file.exists() else ""
        return source, applied, text, error, kivoc_runs(args.kivoc, text, stdin, scratch, name, args.timeout)

    outcome = collections.Counter()
    survivors, apart, by_change = collections.Counter(), collections.Counter(), collections.Counter()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for source, applied, text, error, result in pool.map(judge, plan):
            if result == "unchanged":
                continue
            outcome[("rustc refuses" if error else "rustc compiles", result)] += 1
            if not error or result == "refused":
                continue
            reason = set_apart(error, applied)
            if reason:
                apart[reason] += 1
                continue
            survivors[kind_of(error)] += 1
            by_change["+".join(sorted(set(applied)))] += 1
            name = f"{result}.{source.stem}.{'+'.join(applied)}.{sum(outcome.values())}"
            (work / f"{name}.k").write_text(text)
            (work / f"{name}.rustc").write_text(f"{error}\n")

    judged = sum(outcome.values())
    ran = sum(n for (_, result), n in outcome.items() if result != "refused")
    refused_ran = sum(n for (judge_, result), n in outcome.items() if judge_ == "rustc refuses" and result != "refused")
    kept = refused_ran - sum(apart.values())
    print(f"mutants judged: {judged} from {len(programs)} programs")
    for (judge_, result), n in sorted(outcome.items()):
        print(f"  {judge_:15} kivoc {result:8} {n:6}")
    print(f"kivoc ran (status 0 or stopped at run time): {ran}; of those rustc refuses: {refused_ran} "
          f"({100 * refused_ran / max(ran, 1):.1f} %)")
    print(f"set apart (README limits and decisions): {sum(apart.values())}")
    for reason, n in apart.most_common():
        print(f"{n:6}  {reason}")
    print(f"left: {kept} ({100 * kept / max(ran - sum(apart.values()), 1):.1f} % of the mutants kivoc ran, "
          f"set-apart kinds left out)")
    print("left, by rustc's error:")
    for kind, n in survivors.most_common():
        print(f"{n:6}  {kind}")
    print("left, by the changes that made them:")
    for kind, n in by_change.most_common():
        print(f"{n:6}  {kind}")
    print(f"survivors in {work}")


if __name__ == "__main__":
    main()
