#!/usr/bin/env bash
# Builds the read-path benchmark (RelWithDebInfo, in build-bench/) and runs it once.
# Usage: bench/run.sh [--sheets N] [--mode mono|gray|color] [--resolution DPI] [--rounds N] [--kills N]
#                     [--ways DIGITS]  (only the ways named, e.g. 123, to profile them)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" build-bench
# Under umockdev-wrapper, for the way through libusb on the emulated USB bus.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
  umockdev-wrapper "$root/build-bench/bench/readpath_bench" "$@"
