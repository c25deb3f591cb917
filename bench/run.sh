#!/usr/bin/env bash
# Builds the read-path benchmark (RelWithDebInfo, in build-bench/) and runs it: the ways in process
# and across processes first, then the way through libusb on the emulated USB bus beside the way
# in process it is compared with. That second run is under umockdev-wrapper, whose preloaded
# library makes every system call of the process dearer (the in-process ways take about 1.6 times
# as long under it): the first run is kept out of it.
# Usage: bench/run.sh [--sheets N] [--mode mono|gray|color] [--resolution DPI] [--rounds N] [--kills N]
#                     [--ways DIGITS]  (only the ways named, e.g. 123, to profile them, in one run
#                     under umockdev-wrapper)
#        bench/run.sh --build-only      (builds the benchmark and what it starts, runs nothing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Only the benchmark and the programs and modules it starts (its build dependencies), in a
# folder of its own: RelWithDebInfo without sanitizers, with the tests' libraries that the
# benchmark's fixtures need (KRN_BUILD_TESTS), in batches as the test builds compile.
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRN_BUILD_TESTS=ON -DKRN_SANITIZE=OFF -DKRN_FUZZ=OFF)
source "$root/scripts/build-options.sh"
krn_build_options "$root/build-bench"
build_only=0
if [ "${1:-}" = --build-only ]; then
  [ $# -eq 1 ] || { echo "bench/run.sh: --build-only takes no other option" >&2; exit 2; }
  build_only=1
fi
"$root/scripts/setup.sh" build-bench "${options[@]}" --target readpath_bench
[ "$build_only" = 0 ] || exit 0
bench=$root/build-bench/bench/readpath_bench
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
for argument in "$@"; do
  if [ "$argument" = --ways ]; then
    exec umockdev-wrapper "$bench" "$@"
  fi
done
"$bench" --ways 012345 "$@"
echo
umockdev-wrapper "$bench" --ways 26 "$@" --kills 1
