#!/usr/bin/env bash
# Builds a libFuzzer target with clang-22 (address and undefined-behaviour
# sanitizers) in its own build directory and runs it on its corpus.
#   scripts/fuzz.sh parse [libFuzzer options...]
#   e.g. scripts/fuzz.sh parse -runs=10000000 -max_len=4096 -timeout=2
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh TARGET [libFuzzer options]}
shift
build=${KIVO_FUZZ_BUILD_DIR:-$root/build-fuzz}

# Only fuzzing needs clang and its fuzzer runtime.
missing=()
for p in clang-22 libclang-rt-22-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "error: packages missing and not root: ${missing[*]}" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
"$root/scripts/deps.sh"

case "$target" in
  parse)
    sources=("$root"/fuzz/parse_fuzz.cpp "$root"/src/frontend/ast/*.cpp "$root"/src/frontend/parser/*.cpp
             "$root"/src/support/*.cpp "$root"/src/diagnostics/*.cpp)
    corpus=$root/fuzz/corpus/parse
    ;;
  *) echo "error: unknown fuzz target: $target" >&2; exit 1 ;;
esac

mkdir -p "$build/obj-$target" "$build/corpus-$target"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer -I"$root/src")
# An object is rebuilt when its source or any header is newer.
newest_header=$(find "$root/src" "$root/fuzz" -name '*.hpp' -newer "$build/obj-$target" -print -quit 2>/dev/null || true)
objects=()
for src in "${sources[@]}"; do
  obj="$build/obj-$target/$(echo "${src#$root/}" | tr / _).o"
  if [[ ! -f $obj || $src -nt $obj || -n $newest_header ]]; then
    clang++-22 "${flags[@]}" -c "$src" -o "$obj" &
  fi
  objects+=("$obj")
  while (($(jobs -r | wc -l) >= ${KIVO_JOBS:-3})); do wait -n; done
done
wait
touch "$build/obj-$target"
clang++-22 "${flags[@]}" "${objects[@]}" -o "$build/${target}_fuzz" $(pkg-config --libs fmt icu-uc) -lpthread

# The parser needs a deep stack for deeply nested input; a large stack limit
# lets it parse on the fuzzer's own thread.
ulimit -s 1048576 || true
cd "$build"
exec "./${target}_fuzz" "$build/corpus-$target" "$corpus" "$@"
