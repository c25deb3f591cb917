#!/usr/bin/env bash
# Sets everything up, builds the stack and runs the main job through the whole stack: krnscan
# installs the HAL service, the raster memory manager and the in-process HAL into a prefix of its
# own, serves a simulated scanner there (at a real scanner's pace) and scans its hopper of duplex sheets through the
# in-process HAL and the service into image files, one a side.
# Usage: scripts/run.sh [krnscan options...]   (default: --mode color --resolution 150)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Only krnscan and what it lays into its prefix and starts (its build dependencies), in the
# programs' configuration of build/ (scripts/build-options.sh), which scripts/panel.sh shares.
options=()
source "$root/scripts/build-options.sh"
krn_program_options "$root/build"
"$root/scripts/setup.sh" build "${options[@]}" --target krnscan
output="$root/build/scans"
rm -rf "$output"
scan_options=("$@")
[ ${#scan_options[@]} -gt 0 ] || scan_options=(--mode color --resolution 150)
echo
"$root/build/tools/krnscan/krnscan" --simulate --sheets 3 --source duplex --output "$output" "${scan_options[@]}"
echo
echo "The image files are in $output:"
ls -1 "$output"
