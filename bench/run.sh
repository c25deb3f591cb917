#!/usr/bin/env bash
# Builds the read-path benchmark (RelWithDebInfo, in build-bench/) and runs it: the ways in process
# and across processes first, then the way through libusb on the emulated USB bus beside the way
# in process it is compared with. That second run is under umockdev-wrapper, whose preloaded
# library makes every system call of the process dearer (the in-process ways take about 1.6 times
# as long under it): the first run is kept out of it. Last, the scan program's way end to end
# (scanprogram_bench: krnscan --simulate at the device's pace and at the instant pace, PNG and PNM,
# every process of the run timed, the simulator apart).
# Usage: bench/run.sh [--sheets N] [--mode mono|gray|color] [--resolution DPI] [--rounds N] [--kills N]
#                     [--ways DIGITS]  (only the ways named, e.g. 123, to profile them, in one run
#                     under umockdev-wrapper)
#                     [--beside SOURCE_DIR]  (the scan program's way also with the krnscan of another
#                     checkout, e.g. today's main in a worktree of its own, built here in its
#                     build-bench/; ratios of the two, round by round)
#                     [--scan-rounds N]  (the scan program's way's rounds, default 3)
#        bench/run.sh --scan-program [--beside SOURCE_DIR] [--scan-rounds N]  (only the scan program's way)
#        bench/run.sh --build-only      (builds the benchmark and what it starts, runs nothing)
# The scan program's way runs every process of a job on the processors KRN_BENCH_CORES names
# (default 2,3) and watches them from KRN_BENCH_OBSERVER (default 4), so that the watching takes
# nothing from them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Only the benchmark and the programs and modules it starts (its build dependencies), in a
# folder of its own: RelWithDebInfo without sanitizers, with the tests' libraries that the
# benchmark's fixtures need (KRN_BUILD_TESTS), in batches as the test builds compile.
bench_options() {
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRN_BUILD_TESTS=ON -DKRN_SANITIZE=OFF -DKRN_FUZZ=OFF)
  source "$1/scripts/build-options.sh"
  krn_build_options "$1/build-bench"
}
bench_options "$root"
build_only=0
scan_only=0
beside=
scan_rounds=3
passed=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1; shift ;;
    --scan-program) scan_only=1; shift ;;
    --beside)
      [ $# -ge 2 ] || { echo "bench/run.sh: --beside needs a folder" >&2; exit 2; }
      beside=$(cd "$2" && pwd); shift 2 ;;
    --scan-rounds)
      [ $# -ge 2 ] || { echo "bench/run.sh: --scan-rounds needs a number" >&2; exit 2; }
      scan_rounds=$2; shift 2 ;;
    *) passed+=("$1"); shift ;;
  esac
done
if [ "$build_only" = 1 ] && { [ "$scan_only" = 1 ] || [ ${#passed[@]} -ne 0 ]; }; then
  echo "bench/run.sh: --build-only takes no other option" >&2
  exit 2
fi
"$root/scripts/setup.sh" build-bench "${options[@]}" --target readpath_bench --target scanprogram_bench
if [ -n "$beside" ]; then
  # The other checkout's own build, with its own scripts and the same options.
  bench_options "$beside"
  "$beside/scripts/setup.sh" build-bench "${options[@]}" --target krnscan
fi
[ "$build_only" = 0 ] || exit 0
bench=$root/build-bench/bench/readpath_bench
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
scan_program() {
  local cores=${KRN_BENCH_CORES:-2,3} observer=${KRN_BENCH_OBSERVER:-4}
  local arguments=(--cores "$cores" --rounds "$scan_rounds")
  [ -z "$beside" ] || arguments+=(--beside "$beside/build-bench/tools/krnscan/krnscan")
  taskset -c "$observer" "$root/build-bench/bench/scanprogram_bench" "${arguments[@]}"
}
if [ "$scan_only" = 1 ]; then
  scan_program
  exit 0
fi
for argument in ${passed[@]+"${passed[@]}"}; do
  if [ "$argument" = --ways ]; then
    exec umockdev-wrapper "$bench" "${passed[@]}"
  fi
done
"$bench" --ways 012345 ${passed[@]+"${passed[@]}"}
echo
umockdev-wrapper "$bench" --ways 26 ${passed[@]+"${passed[@]}"} --kills 1
echo
scan_program
