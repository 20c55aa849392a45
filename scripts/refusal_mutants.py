#!/usr/bin/env python3
"""Counts the mutants of valid program tests that rustc refuses and kivoc runs.

Each valid program test (tests/programs/NAME.k exiting 0, with neither
arguments nor files of its own) that rustc compiles as it is gives mutants:
one line deleted, or one line swapped with the next. A mutant rustc refuses
is run by kivoc in the JIT; one that kivoc runs to status 0 without a
diagnostic is a survivor: a program Rust refuses that kivo runs. Survivors
are written to the work directory with rustc's first error beside them, and
the count of each kind of error is printed.

    scripts/refusal_mutants.py --kivoc build/kivoc --mutants 300 --jobs 3
"""
import argparse
import collections
import concurrent.futures
import pathlib
import random
import re
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
DIAGNOSTIC = re.compile(r"^(error|Error)", re.MULTILINE)


def valid_programs(programs):
    for source in sorted(programs.glob("*.k")):
        stem = source.with_suffix("")
        status = stem.with_suffix(".status")
        if status.exists() and status.read_text().strip() != "0":
            continue
        if any(stem.with_suffix(s).exists() for s in (".args", ".files", ".stdin")):
            continue
        yield source


RUSTC_ERROR = re.compile(r": error(?:\[(E\d+)\])?: (.*)")
MAIN_GIVING_I64 = re.compile(r"\bfn\s+main\s*\(\s*\)\s*->\s*i64\b")


def as_rust(text):
    """`text` as rustc reads it: a `main` giving an i64 (its value the JIT's
    result line) is called by one that gives nothing."""
    if not MAIN_GIVING_I64.search(text):
        return text
    return MAIN_GIVING_I64.sub("fn kivo_main() -> i64", text) + "\nfn main() { kivo_main(); }\n"


def rustc_error(text, work, name, timeout):
    """rustc's first error for `text`, or None when it compiles."""
    rs = work / f"{name}.rs"
    rs.write_text(as_rust(text))
    try:
        run = subprocess.run(["rustc", "--edition", "2021", "--crate-name", "mutant", "--emit=metadata",
                              "--error-format=short", "-o", str(work / f"{name}.rmeta"), str(rs)],
                             capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "timeout"
    if run.returncode == 0:
        return None
    for line in run.stderr.splitlines():
        found = RUSTC_ERROR.search(line)
        if found:
            return " ".join(part for part in found.groups() if part)
    return "error"


def mutants(text):
    lines = text.split("\n")
    for k, line in enumerate(lines):
        if not line.strip() or line.strip().startswith("//"):
            continue
        yield f"delete {k + 1}", "\n".join(lines[:k] + lines[k + 1:])
        if k + 1 < len(lines) and lines[k + 1].strip() and lines[k + 1] != line:
            swapped = lines[:k] + [lines[k + 1], line] + lines[k + 2:]
            yield f"swap {k + 1}", "\n".join(swapped)


def kivoc_runs(kivoc, text, work, name, timeout):
    """'ran' (status 0, no diagnostic), 'refused', or 'failed' (a crash or a hang)."""
    source = work / f"{name}.k"
    source.write_text(text)
    try:
        run = subprocess.run([str(kivoc), str(source)], capture_output=True, text=True, timeout=timeout,
                             cwd=work, errors="replace")
    except subprocess.TimeoutExpired:
        return "failed"
    if DIAGNOSTIC.search(run.stderr):
        return "refused"
    return "ran" if run.returncode == 0 else "failed"


def kind_of(error):
    """The error without the names and numbers of one program."""
    code, _, text = error.partition(" ") if re.match(r"E\d+ ", error) else ("", "", error)
    kind = re.sub(r"\d+", "N", re.sub(r"`[^`]*`", "`_`", text))
    return f"{code} {kind}".strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kivoc", default=str(ROOT / "build" / "kivoc"))
    parser.add_argument("--programs", default=str(ROOT / "tests" / "programs"))
    parser.add_argument("--mutants", type=int, default=300, help="rustc-refused mutants to run")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", default=None, help="where survivors are kept (default: a new temporary one)")
    args = parser.parse_args()

    args.kivoc = str(pathlib.Path(args.kivoc).resolve())
    work = pathlib.Path(args.work or tempfile.mkdtemp(prefix="refusal_mutants_"))
    work.mkdir(parents=True, exist_ok=True)
    scratch = work / "scratch"
    scratch.mkdir(exist_ok=True)
    rng = random.Random(args.seed)
    programs = list(valid_programs(pathlib.Path(args.programs)))
    rng.shuffle(programs)

    # Candidates drawn program by program, a few from each, until enough
    # rustc refuses; each program is first checked to compile as it is.
    def refused_mutants(source):
        original = source.read_text()
        if rustc_error(original, scratch, f"{source.stem}.orig", args.timeout) is not None:
            return []
        picked = list(mutants(original))
        rng_local = random.Random(f"{args.seed}:{source.stem}")
        rng_local.shuffle(picked)
        found = []
        for k, (how, text) in enumerate(picked[:6]):
            error = rustc_error(text, scratch, f"{source.stem}.m{k}", args.timeout)
            if error and error != "timeout":
                found.append((source.stem, how, text, error))
        return found

    candidates = []
    skipped = 0
    batch = args.jobs * 4
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for start in range(0, len(programs), batch):
            for found in pool.map(refused_mutants, programs[start:start + batch]):
                skipped += found == []
                candidates.extend(found)
            if len(candidates) >= args.mutants:
                break
    candidates = candidates[:args.mutants]

    def verdict(item):
        stem, how, text, error = item
        name = f"{stem}.{how.replace(' ', '')}"
        return item, kivoc_runs(args.kivoc, text, scratch, name, args.timeout)

    outcome = collections.Counter()
    kinds = collections.Counter()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for (stem, how, text, error), result in pool.map(verdict, candidates):
            outcome[result] += 1
            if result != "refused":
                kinds[kind_of(error)] += 1
                name = f"{result}.{stem}.{how.replace(' ', '')}"
                (work / f"{name}.k").write_text(text)
                (work / f"{name}.rustc").write_text(error + "\n")

    print(f"rustc-refused mutants run: {len(candidates)} (programs rustc cannot compile as they are, "
          f"or with no refused mutant among those tried: {skipped})")
    print(f"kivoc refused: {outcome['refused']}, ran to status 0 without a diagnostic: {outcome['ran']}, "
          f"crashed or hung: {outcome['failed']}")
    for kind, count in kinds.most_common():
        print(f"{count:5}  {kind}")
    print(f"survivors in {work}")


if __name__ == "__main__":
    main()
