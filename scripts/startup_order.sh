#!/usr/bin/env bash
# Writes cmake/kivoc_startup.order: the functions kivoc runs while it
# compiles and runs a few everyday programs, one linker symbol a line. kivoc's
# link puts them first and together, so a run maps a few megabytes of code
# instead of pages spread over the whole binary. Run it again when the
# compiler's or LLVM's code has changed much; stale names are only passed
# over by the linker.
#   scripts/startup_order.sh [KIVOC]   (default build/kivoc; needs valgrind)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kivoc=${1:-$root/build/kivoc}
work=$(mktemp -d /tmp/kivo_order.XXXXXX)
trap 'rm -rf "$work"' EXIT
# valgrind reads no compressed or split debug information: a copy without it.
objcopy --strip-debug "$kivoc" "$work/kivoc"
cd "$work"
echo 'fn main() -> i64 { 0 }' >trivial.k
printf '1 + 1\n2 * 3\n' >repl_lines.txt
runs=("trivial.k")
for name in closures_as_values enum_payload_match fmt_println_holes dynamic_array_grows; do
  cp "$root/tests/programs/$name.k" . && runs+=("$name.k")
done
n=0
for k in "${runs[@]}"; do
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="run$((n++)).out" ./kivoc "$k" >/dev/null 2>&1 || true
done
valgrind --tool=callgrind --demangle=no --callgrind-out-file="run$((n++)).out" ./kivoc --repl <repl_lines.txt \
  >/dev/null 2>&1 || true
# callgrind names a function at its first mention, as a caller (fn=) or a
# callee (cfn=); the trivial run's functions come first.
{
  echo "# Written by scripts/startup_order.sh; the functions a compile and a run reach."
  for out in run*.out; do
    sed -nE 's/^c?fn=\([0-9]+\) (.+)$/\1/p' "$out"
  done | grep -v -e '^0x' -e ' ' | awk '!seen[$0]++'
} >"$root/cmake/kivoc_startup.order"
echo "$(grep -vc '^#' "$root/cmake/kivoc_startup.order") functions in cmake/kivoc_startup.order"
