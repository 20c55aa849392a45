#!/usr/bin/env bash
# Builds kivo and runs every test. Arguments other than the modes below go to
# ctest (e.g. `-LE slow` for the quick loop).
#   --sanitize  in build-asan, built with AddressSanitizer and UndefinedBehaviorSanitizer
#   --tsan      in build-tsan, built with ThreadSanitizer
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIVO_BUILD_DIR:-$root/build}
ctest_args=()
for arg in "$@"; do
  case $arg in
    --sanitize)
      build=$root/build-asan
      export KIVO_CMAKE_ARGS="-DKIVO_SANITIZE=ON -DKIVO_TSAN=OFF"
      # A report fails the test it happens in instead of scrolling past.
      export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
      ;;
    --tsan)
      build=$root/build-tsan
      export KIVO_CMAKE_ARGS="-DKIVO_TSAN=ON -DKIVO_SANITIZE=OFF"
      export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
      ;;
    *) ctest_args+=("$arg") ;;
  esac
done
KIVO_BUILD_DIR=$build "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "${KIVO_JOBS:-$(nproc)}" "${ctest_args[@]}"
