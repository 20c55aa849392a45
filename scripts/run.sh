#!/usr/bin/env bash
# Builds kivoc and runs it on a source file: scripts/run.sh FILE.k [kivoc args]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
exec "$build/kivoc" "$@"
