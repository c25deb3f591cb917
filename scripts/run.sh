#!/usr/bin/env bash
# Sets everything up, builds the stack and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" build
echo
echo "Built the platform layer, the support library, the device access and settings parts of the"
echo "low-level driver and the simulated scanner in $root/build."
echo "The driver stack cannot scan yet: the driver core and the deliverables are still being built."
echo "Plug a simulated scanner into a prefix with: KRN_PREFIX=<folder> $root/build/sim/program/scannersim --pid 01B3"
echo "Run the test suite with: scripts/test.sh"
