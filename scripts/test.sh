#!/usr/bin/env bash
# Checks the include directions, sets everything up, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, checks the layout of the code and runs the whole test suite. Exits
# non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/check-layers.sh"
# Ninja for a new build folder when it is installed (an existing folder keeps its generator), and
# ccache when it is installed, unless KRN_CCACHE=0: both only speed the build up.
# Sources compile in batches (KRN_UNITY_BUILD): a build from scratch takes about a third of the
# processor time.
options=(-DKRN_SANITIZE=ON -DKRN_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DKRN_UNITY_BUILD=ON)
if [ ! -f "$root/build-test/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  options+=(-G Ninja)
fi
if [ "${KRN_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
  options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
else
  options+=(-UCMAKE_CXX_COMPILER_LAUNCHER -UCMAKE_C_COMPILER_LAUNCHER)
fi
"$root/scripts/setup.sh" build-test "${options[@]}"
bash "$root/scripts/check-format.sh"
# GCC 12's sanitizer runtime misreads some dynamic TLS blocks as an old glibc layout in its
# __tls_get_addr interceptor, and the leak checker's tracer then crashes at exit now and then
# ("Tracer caught signal 11") in a process that passed. Not intercepting it avoids that.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$root/build-test" --output-on-failure -j "$(nproc)" --timeout 600
