#!/usr/bin/env bash
# Sets everything up, builds the stack and runs the main job: krnscan scans a simulated scanner's
# hopper of duplex sheets into image files, one a side.
# Usage: scripts/run.sh [krnscan options...]   (default: --mode color --resolution 150)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" build
output="$root/build/scans"
rm -rf "$output"
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(--mode color --resolution 150)
echo
"$root/build/tools/krnscan/krnscan" --simulate --sheets 3 --source duplex --output "$output" "${options[@]}"
echo
echo "The image files are in $output:"
ls -1 "$output"
