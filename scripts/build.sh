#!/usr/bin/env bash
# Configures and builds kivo into ${KIVO_BUILD_DIR:-build}:
#   scripts/build.sh              every target (the compiler, runtimes, tests)
#   scripts/build.sh TARGET...    only those targets and what they need
# The first build of a directory configures it; KIVO_CMAKE_ARGS, when given,
# are applied again so a directory keeps the options it was made for.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
if [[ ! -f "$build/build.ninja" || -n "${KIVO_CMAKE_ARGS:-}" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KIVO_BUILD_TYPE:-RelWithDebInfo}" ${KIVO_CMAKE_ARGS:-} >&2
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "${KIVO_JOBS:-$(nproc)}" "${targets[@]}" >&2
