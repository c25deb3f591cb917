#!/usr/bin/env bash
# Checks the include directions, sets everything up, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite. Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/check-layers.sh"
"$root/scripts/setup.sh" build-test -DKRN_SANITIZE=ON -DKRN_WERROR=ON -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$root/build-test" --output-on-failure -j "$(nproc)" --timeout 600
