#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# (build folder build-fuzz) and runs each for a bounded time. Exits non-zero when any target
# found something; its crash file stays in build-fuzz/findings/<target>/, and
#     build-fuzz/fuzz/fuzz_<target> <crash file>
# runs it again (the ordinary build's fuzz/fuzz_<target>_replay does too). Once the fault is
# mended, the file belongs in fuzz/corpus/<target>/ so that the suite replays it.
#
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]   (default 60 seconds, every target)
# The inputs each run finds are kept in build-fuzz/corpus/<target>/ for the next run, never in
# the repository. KRN_FUZZ_BUILD_JOBS sets the build's parallel jobs (default: every core).
# Each target's output stays in build-fuzz/logs/<target>.log; the run ends with every target's
# executions, their rate and the coverage reached.
set -euo pipefail # pipefail: a target's exit status survives the tee into its log
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]" >&2
  exit 2
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for folder in "$root"/fuzz/corpus/*/; do
    targets+=("$(basename "$folder")")
  done
fi

build="$root/build-fuzz"
# The compilers are chosen when the folder is first configured; naming them again would reset it.
first=()
if [ ! -f "$build/CMakeCache.txt" ]; then
  first=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  if command -v ccache >/dev/null; then
    first+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRN_FUZZ=ON "${first[@]}"
cmake --build "$build" -j "${KRN_FUZZ_BUILD_JOBS:-$(nproc)}" --target fuzz_targets

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
found=()
rates=()
mkdir -p "$build/logs"
for target in "${targets[@]}"; do
  program="$build/fuzz/fuzz_$target"
  seeds="$root/fuzz/corpus/$target"
  if [ ! -x "$program" ] || [ ! -d "$seeds" ]; then
    echo "fuzz.sh: no target '$target'" >&2
    exit 2
  fi
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== $target: $seconds s"
  # -timeout: an input that runs this long counts as a finding (a hang); the targets never wait.
  log="$build/logs/$target.log"
  if ! "$program" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus" "$seeds" 2>&1 | tee "$log"; then
    found+=("$target")
    echo "fuzz.sh: $target found something; see $findings/" >&2
  fi
  # The rate and the coverage it reached, for the summary: libFuzzer's final statistics and
  # its last status line.
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  rates+=("$(printf '%-18s %10s runs %8s exec/s   %s' "$target" "${runs:-?}" "${rate:-?}" "${cov:-cov: ?}")")
done

echo "== rates ($seconds s each)"
printf '%s\n' "${rates[@]}"

if [ ${#found[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in: ${found[*]}" >&2
  exit 1
fi
echo "fuzz.sh: no findings in ${#targets[@]} target(s)"
