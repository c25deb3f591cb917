#!/usr/bin/env bash
# Checks the include directions, sets everything up, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, checks the layout of the code and runs the whole test suite. Exits
# non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/check-layers.sh"
options=(-DKRN_SANITIZE=ON -DKRN_WERROR=ON -DCMAKE_BUILD_TYPE=Debug)
source "$root/scripts/build-options.sh"
krn_build_options "$root/build-test"
"$root/scripts/setup.sh" build-test "${options[@]}"
bash "$root/scripts/check-format.sh"
# GCC 12's sanitizer runtime misreads some dynamic TLS blocks as an old glibc layout in its
# __tls_get_addr interceptor, and the leak checker's tracer then crashes at exit now and then
# ("Tracer caught signal 11") in a process that passed. Not intercepting it avoids that.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$root/build-test" --output-on-failure -j "$(nproc)" --timeout 600
