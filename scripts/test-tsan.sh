#!/usr/bin/env bash
# Sets everything up, builds with ThreadSanitizer (build-tsan) and runs the whole test suite.
# A test whose process (or a program it started) reports a data race or a lock-order inversion
# fails. Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
options=(-DKRN_SANITIZE=thread -DKRN_WERROR=ON -DCMAKE_BUILD_TYPE=Debug)
source "$root/scripts/build-options.sh"
krn_build_options "$root/build-tsan"
"$root/scripts/setup.sh" build-tsan "${options[@]}"
# glib's slice allocator (umockdev's emulated bus runs on glib) hands memory between threads in ways
# the checker cannot see; plain malloc it can.
export G_SLICE=always-malloc
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt}
ctest --test-dir "$root/build-tsan" --output-on-failure -j "$(nproc)" --timeout 900
