#!/usr/bin/env python3
"""Times each program of bench/wasm/ built natively and as WebAssembly (run
under node as the wasm program tests run it) and prints the ratio of the
wasm run to the native one, paired (paired.py).
Usage: wasm_vs_native.py BUILD_DIR [PAIRS] [WORK_DIR]
BUILD_DIR holds kivoc and the two runtime objects; WORK_DIR (default
/tmp/kivo_wasm_bench) is where the programs are built."""
import pathlib
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent


def build(kivoc, program, work, *target):
    name = program.stem
    shutil.copy(program, work / program.name)
    subprocess.run([str(kivoc), program.name, "-o", name, *target], cwd=work, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return name


def main():
    build_dir = pathlib.Path(sys.argv[1]).resolve()
    pairs = sys.argv[2] if len(sys.argv) > 2 else "3"
    work = pathlib.Path(sys.argv[3] if len(sys.argv) > 3 else "/tmp/kivo_wasm_bench")
    work.mkdir(parents=True, exist_ok=True)
    for runtime in ("kivo_runtime_c.o", "kivo_runtime_c_wasm.o"):
        shutil.copy(build_dir / runtime, work / runtime)
    kivoc = build_dir / "kivoc"
    runner = HERE.parent / "tests" / "tools" / "run_wasm.mjs"
    for program in sorted((HERE / "wasm").glob("*.k")):
        name = build(kivoc, program, work)
        build(kivoc, program, work, "--target", "wasm32-wasi")
        subprocess.run([sys.executable, str(HERE / "paired.py"), pairs, f"{name} wasm/native",
                        f"cd {work} && node {runner} {name}.wasm", f"cd {work} && ./{name}"],
                       check=True, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
