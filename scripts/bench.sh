#!/usr/bin/env bash
# Builds the benchmarks and prints kivoc's speed, each figure a ratio of two
# commands run in turn in one sitting (A B A B ..., the median of PAIRS pairs):
#   (a) kivoc on the smallest program / gcc -O2 compile, link and run of it in C
#   (b) kivoc / gcc -O2 -c on generated programs of 3,000 and 12,000 lines
#   (c) kivoc on each bench/programs/NAME.k / gcc -O2 build and run of NAME.c,
#       whole processes, and their geometric mean; with clang-22 present, the
#       same against clang-22 -O3
#   (d) the parser benchmark in lines/s
#   (e) compile-time evaluation: the time to reach the iteration limit
#   (f) a REPL line (100 lines piped in) / one kivoc run of a one-line program
#   (g) each bench/programs/NAME.k linked by kivoc (-o) / the gcc -O2 binary
#       of NAME.c, and / the clang-22 -O3 one when present: runs only, no
#       compile; a linked program's start-up is in its figure
# Environment: PAIRS (default 5), KIVO_BENCH_BUILD_DIR (default build-bench),
# ONLY (a list of the letters to run, default all), B_LINES (the sizes of
# the generated programs for (b), default "3000 12000"; a larger one such as
# 30000 shows whether peak memory keeps growing linearly).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BENCH_BUILD_DIR:-$root/build-bench}
pairs=${PAIRS:-5}
only=${ONLY:-abcdefg}

KIVO_BUILD_DIR=$build KIVO_CMAKE_ARGS="-DKIVO_BUILD_BENCH=ON" "$root/scripts/build.sh"
kivoc=$build/kivoc
work=$(mktemp -d /tmp/kivo_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
paired() { python3 "$root/bench/paired.py" "$pairs" "$@" 2>>"$work/ratios"; }

echo "kivoc at $(git -C "$root" rev-parse --short HEAD), $(nproc) cores, $(date -u +%FT%TZ), $pairs pairs"
echo "label                        ratio (min-max)   A median      B median      A peak"

if [[ $only == *a* ]]; then
  echo 'fn main() -> i64 { 0 }' >trivial.k
  echo 'int main(void) { return 0; }' >trivial.c
  paired "(a) trivial program" "exec $kivoc trivial.k" "gcc -O2 trivial.c -o trivial_c && ./trivial_c"
fi

if [[ $only == *b* ]]; then
  for lines in ${B_LINES:-3000 12000}; do
    python3 "$root/bench/gen_functions.py" "$lines" .
    paired "(b) $lines lines vs gcc -c" "exec $kivoc fns$lines.k" "gcc -O2 -c fns$lines.c -o fns$lines.o"
  done
fi

if [[ $only == *c* ]]; then
  : >"$work/ratios"
  clang=$(command -v clang-22 || true)
  for k in "$root"/bench/programs/*.k; do
    name=$(basename "$k" .k)
    paired "(c) $name vs gcc -O2" "exec $kivoc $k" "gcc -O2 $root/bench/programs/$name.c -o $name.gcc && ./$name.gcc"
  done
  python3 -c 'import math,sys; r=[float(l.split()[1]) for l in open(sys.argv[1]) if l.startswith("RATIO")]; print(f"(c) geometric mean vs gcc -O2  {math.exp(sum(map(math.log,r))/len(r)):6.2f}x over {len(r)} programs")' "$work/ratios"
  if [[ -n $clang ]]; then
    : >"$work/ratios"
    for k in "$root"/bench/programs/*.k; do
      name=$(basename "$k" .k)
      paired "(c) $name vs clang-22 -O3" "exec $kivoc $k" "$clang -O3 $root/bench/programs/$name.c -o $name.clang && ./$name.clang"
    done
    python3 -c 'import math,sys; r=[float(l.split()[1]) for l in open(sys.argv[1]) if l.startswith("RATIO")]; print(f"(c) geometric mean vs clang-22  {math.exp(sum(map(math.log,r))/len(r)):6.2f}x over {len(r)} programs")' "$work/ratios"
  fi
fi

if [[ $only == *d* ]]; then
  "$build/parser_bench" --benchmark_repetitions="$pairs" --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ { for (i = 1; i <= NF; i++) { if ($i ~ /^lines\/s=/) wall = substr($i, 9); if ($i ~ /^cpu_lines\/s=/) cpu = substr($i, 13) } } END { print "(d) parser, median of runs     " wall " lines/s (wall), " cpu " lines/s (parse CPU)" }'
fi

if [[ $only == *e* ]]; then
  "$build/bench_ctfe" --benchmark_filter=WhileToIterationLimit --benchmark_repetitions="$pairs" \
    --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ { print "(e) iteration limit reached    " $2 " " $3 " (wall), " $4 " " $5 " (CPU)" }'
fi

if [[ $only == *f* ]]; then
  echo 'fn main() -> i64 { 1 + 1 }' >one_line.k
  for i in $(seq 1 100); do echo "$i + 1"; done >repl_lines.txt
  paired "(f) REPL line vs whole run" "exec $kivoc --repl <repl_lines.txt" "exec $kivoc one_line.k" 100
fi

if [[ $only == *g* ]]; then
  cp "$build/kivo_runtime_c.o" .
  clang=$(command -v clang-22 || true)
  for compiler in gcc clang; do
    [[ $compiler == clang && -z $clang ]] && continue
    : >"$work/ratios"
    for k in "$root"/bench/programs/*.k; do
      name=$(basename "$k" .k)
      [[ -x $name.kivo ]] || "$kivoc" "$k" -o "$name.kivo" >/dev/null 2>&1
      if [[ $compiler == gcc ]]; then
        gcc -O2 "$root/bench/programs/$name.c" -o "$name.gcc"
        paired "(g) $name linked vs gcc -O2" "exec ./$name.kivo" "exec ./$name.gcc"
      else
        "$clang" -O3 "$root/bench/programs/$name.c" -o "$name.clang"
        paired "(g) $name linked vs clang -O3" "exec ./$name.kivo" "exec ./$name.clang"
      fi
    done
    python3 -c 'import math,sys; r=[float(l.split()[1]) for l in open(sys.argv[1]) if l.startswith("RATIO")]; print(f"(g) geometric mean vs {sys.argv[2]:<9} {math.exp(sum(map(math.log,r))/len(r)):6.2f}x over {len(r)} programs")' "$work/ratios" "$compiler"
  done
fi
