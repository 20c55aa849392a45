#!/usr/bin/env bash
# Builds kivo and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "${KIVO_JOBS:-$(nproc)}" "$@"
