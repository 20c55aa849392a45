#!/usr/bin/env bash
# Configures (once) and builds kivo into ${KIVO_BUILD_DIR:-build}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KIVO_BUILD_TYPE:-RelWithDebInfo}" ${KIVO_CMAKE_ARGS:-} >&2
fi
cmake --build "$build" -j "${KIVO_JOBS:-$(nproc)}" >&2
