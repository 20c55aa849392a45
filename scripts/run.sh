#!/usr/bin/env bash
# Builds kivoc and runs it on a source file: scripts/run.sh FILE.k [kivoc args]
# Only what a run needs is built: the compiler and the runtime objects that
# `-o` links (the WebAssembly one where its toolchain was found); the tests
# are left to scripts/test.sh, which reuses all of this.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" kivoc_and_runtimes
exec "$build/kivoc" "$@"
