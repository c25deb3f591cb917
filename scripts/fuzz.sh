#!/usr/bin/env bash
# Installs what the fuzz build needs (Debian's clang, libclang-rt-14-dev and the symbolizer of
# llvm-14 beside setup.sh's packages, when missing), builds the fuzz targets with clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer (build folder build-fuzz) and runs
# each for a bounded time, every target whatever another one did. Prints a line for each target
# (its executions a second, the coverage it reached and what came of it) and exits non-zero when
# any target found something or failed to run. A finding's file stays in
# build-fuzz/findings/<target>/, and
#     build-fuzz/fuzz/fuzz_<target> <file>
# runs it again (the ordinary build's fuzz/fuzz_<target>_replay does too); a hang's file ends as a
# hang after 30 seconds there too. Once the fault is mended, the file belongs in
# fuzz/corpus/<target>/ so that the suite replays it.
#
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]   (default 60 seconds, every target:
# each folder of fuzz/corpus/ and each fuzz program the build made)
# The inputs each run finds are kept in build-fuzz/corpus/<target>/ for the next run, never in
# the repository. KRN_FUZZ_BUILD_JOBS sets the build's parallel jobs (default: every core).
# Each target's output stays in build-fuzz/logs/<target>.log. A build that fails does not stop
# the run: what built runs, and a target that did not build counts as failed. Rates are given per
# second of the clock and per second of processor time (the fair one on a loaded machine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]" >&2
  exit 2
fi
targets=("$@")

# The compiler and its fuzzing and sanitizer runtimes, and the symbolizer those runtimes run for
# a report's stack (without it a report names no function); setup.sh installs the rest.
source "$root/scripts/install-packages.sh"
packages=(clang libclang-rt-14-dev "${krn_symbolizer_packages[@]}")
krn_install_packages "${packages[@]}"
source "$root/scripts/fuzz-run.sh"

build="$root/build-fuzz"
options=(-DKRN_FUZZ=ON)
source "$root/scripts/build-options.sh"
krn_build_options "$build"
# The compilers are chosen when the folder is first configured; naming them again would reset it.
if [ ! -f "$build/CMakeCache.txt" ]; then
  options+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
built=1
KRN_BUILD_JOBS=${KRN_FUZZ_BUILD_JOBS:-${KRN_BUILD_JOBS:-}} "$root/scripts/setup.sh" build-fuzz "${options[@]}" \
  --target fuzz_targets || built=0
# One target that does not compile keeps none of the others from running: each is then built on
# its own before it runs.
[ "$built" = 1 ] || echo "fuzz.sh: the build failed; each target is built on its own" >&2

# Every corpus folder and every fuzz program built, so that neither a target without seeds nor
# seeds without a target goes unnoticed.
if [ ${#targets[@]} -eq 0 ]; then
  declare -A listed=()
  for folder in "$root"/fuzz/corpus/*/; do
    listed[$(basename "$folder")]=1
  done
  for program in "$build"/fuzz/fuzz_*; do
    name=$(basename "$program")
    name=${name#fuzz_}
    if [ -f "$program" ] && [ -x "$program" ] && [[ "$name" != *_replay ]]; then
      listed[$name]=1
    fi
  done
  mapfile -t targets < <(printf '%s\n' "${!listed[@]}" | sort)
fi

# up_to_date NAME: whether the target's program is what its sources build now (always, when the
# whole build went through).
up_to_date() {
  [ "$built" = 1 ] && return 0
  cmake --build "$build" -j "${KRN_FUZZ_BUILD_JOBS:-${KRN_BUILD_JOBS:-$(nproc)}}" --target "fuzz_$1" \
    >"$build/logs/$1.build.log" 2>&1
}

# Options of single targets. Those whose inputs touch tens of thousands of features spend more of
# their time in libFuzzer's entropic bookkeeping over those features than in their own work;
# without it they reach the same coverage at a higher rate (hal_requests: 1.3 times).
declare -A target_options=(
  [hal_requests]="-entropic=0"
  [foreign_calls]="-entropic=0"
  [read_path]="-entropic=0"
  [device_values]="-entropic=0"
)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/logs"
lines=()
found=()
failed=()

# run_target NAME: runs one target and appends its line; never stops the script.
run_target() {
  local target=$1
  local program="$build/fuzz/fuzz_$target"
  local seeds="$root/fuzz/corpus/$target"
  local missing=""
  if [ ! -x "$program" ]; then
    missing="no such target"
  elif [ ! -d "$seeds" ]; then
    missing="no seed corpus fuzz/corpus/$target"
  elif ! up_to_date "$target"; then
    missing="did not build, see $build/logs/$target.build.log"
  fi
  if [ -n "$missing" ]; then
    failed+=("$target")
    lines+=("$(printf '%-20s %s' "$target" "FAILED: $missing")")
    return
  fi
  local corpus="$build/corpus/$target"
  local findings="$build/findings/$target"
  local log="$build/logs/$target.log"
  local stamp="$build/logs/$target.started"
  mkdir -p "$corpus" "$findings"
  touch "$stamp"
  echo "== $target: $seconds s"
  # -timeout: an input that runs this long counts as a finding (a hang); the targets never wait.
  # The grace ends a process that hangs outside an input, where libFuzzer cannot.
  local grace=600
  local -a options
  read -r -a options <<<"${target_options[$target]:-}"
  # The processor time of the target (user and system), written by bash's `time`.
  local TIMEFORMAT='%3U %3S'
  { time krn_fuzz_run "$log" "$seconds" "$grace" "$program" -max_total_time="$seconds" -timeout=30 \
    -print_final_stats=1 "${options[@]}" -artifact_prefix="$findings/" "$corpus" "$seeds"; } \
    2>"$build/logs/$target.cpu"
  local status=$krn_fuzz_status
  tail -n 5 "$log"

  # libFuzzer's final statistics and its last status line; none when it died before them.
  local rate runs cpu_rate cov
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cpu_rate=$(awk -v runs="${runs:-}" 'runs != "" && $1 + $2 > 0 { printf "%d", runs / ($1 + $2) }' \
    "$build/logs/$target.cpu" 2>/dev/null || true)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
  # A finding leaves a file (slow units are only noted), or a leak report at the process's end.
  local artifacts
  artifacts=$(find "$findings" -maxdepth 1 -type f -newer "$stamp" ! -name 'slow-unit-*' -printf '%f ' || true)
  local outcome
  if [ -n "$artifacts" ]; then
    outcome="FOUND: $findings/ ${artifacts% }"
    found+=("$target")
  elif [ "$status" -ne 0 ] && [ "$krn_fuzz_end" = ended ] && grep -qE '^==[0-9]+==ERROR: ' "$log"; then
    outcome="FOUND: a sanitizer's report outside an input, see $log"
    found+=("$target")
  elif [ "$krn_fuzz_end" = timed-out ]; then
    outcome="FAILED: still running $((seconds + grace)) s after it started, killed; see $log"
    failed+=("$target")
  elif [ "$krn_fuzz_end" = killed ]; then
    outcome="FAILED: killed from outside (SIGKILL) before its time-out; on a machine short of memory the"
    outcome+=" kernel's out-of-memory killer does that (see dmesg); see $log"
    failed+=("$target")
  elif [ "$krn_fuzz_seeds_slow" = 1 ]; then
    outcome="FAILED: its seed corpus still ran $seconds s after it started, stopped before fuzzing; run it"
    outcome+=" longer or empty $corpus; see $log"
    failed+=("$target")
  elif [ "$status" -ne 0 ] || [ -z "$rate" ]; then
    outcome="FAILED: exit status $status, see $log"
    failed+=("$target")
  else
    outcome="no finding"
  fi
  lines+=("$(printf '%-20s %8s exec/s %8s exec/cpu-s  %-20s %s' "$target" "${rate:-?}" "${cpu_rate:-?}" \
    "${cov:-cov: ?}" "$outcome")")
}

for target in "${targets[@]}"; do
  run_target "$target"
done

echo "== targets ($seconds s each)"
printf '%s\n' "${lines[@]}"
if [ ${#found[@]} -gt 0 ] || [ ${#failed[@]} -gt 0 ]; then
  [ ${#found[@]} -eq 0 ] || echo "fuzz.sh: findings in: ${found[*]}" >&2
  [ ${#failed[@]} -eq 0 ] || echo "fuzz.sh: failed to run: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz.sh: no findings in ${#targets[@]} target(s)"
