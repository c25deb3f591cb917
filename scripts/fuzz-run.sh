# Sourced by scripts/fuzz.sh (and its test): krn_fuzz_run runs one fuzz target's program for a
# bounded time and says how it ended.
#
# krn_fuzz_run LOG SECONDS GRACE PROGRAM [ARGUMENT...]
# Runs the program with its output in LOG. Its prefix goes into a folder of its own under /dev/shm
# (KRN_FUZZ_PREFIX_PARENT; the system's temporary folder where /dev/shm cannot be written), which
# is removed once the program has ended, however it ended: a target that crashed or was killed
# never runs its own clean-up. Sets krn_fuzz_status to the program's exit status and krn_fuzz_end
# to one of
#   ended       the program ended by itself, or was interrupted at SECONDS after its start while
#               it was still running its seed corpus: then krn_fuzz_seeds_slow=1
#   timed-out   it still ran SECONDS + GRACE seconds after its start, and was killed
#   killed      something else killed it (SIGKILL, exit status 137) before that: on a machine that
#               ran short of memory, the kernel's out-of-memory killer
# A seed corpus costs at most SECONDS: libFuzzer runs every seed before its own time limit counts,
# and a slow seed corpus would otherwise hold the run until GRACE ran out.
krn_fuzz_run() {
  local log=$1 seconds=$2 grace=$3
  shift 3
  local base=/dev/shm
  [ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
  local parent
  parent=$(mktemp -d "$base/krn-fuzz-XXXXXX")
  local start=$SECONDS
  KRN_FUZZ_PREFIX_PARENT=$parent "$@" >"$log" 2>&1 &
  local pid=$! sleeper which status
  krn_fuzz_end=ended
  krn_fuzz_seeds_slow=0
  krn_fuzz_status=0
  while :; do
    sleep 1 &
    sleeper=$!
    which=""
    status=0
    wait -n -p which "$pid" "$sleeper" || status=$?
    if [ "$which" = "$pid" ]; then
      kill "$sleeper" 2>/dev/null || true
      wait "$sleeper" 2>/dev/null || true
      krn_fuzz_status=$status
      break
    fi
    local elapsed=$((SECONDS - start))
    if [ "$krn_fuzz_end" = timed-out ]; then
      continue
    elif [ "$elapsed" -ge $((seconds + grace)) ]; then
      krn_fuzz_end=timed-out
      kill -KILL "$pid" 2>/dev/null || true
    elif [ "$krn_fuzz_seeds_slow" = 0 ] && [ "$elapsed" -ge "$seconds" ] && ! grep -q 'INITED' "$log"; then
      # libFuzzer stops at SIGTERM as at an interrupt, and prints its statistics (a program run in
      # the background of a script ignores SIGINT).
      krn_fuzz_seeds_slow=1
      kill -TERM "$pid" 2>/dev/null || true
    fi
  done
  if [ "$krn_fuzz_end" = ended ] && [ "$krn_fuzz_status" -eq 137 ]; then
    krn_fuzz_end=killed
  fi
  rm -rf "$parent"
}
