#!/usr/bin/env bash
# Sets everything up, builds the stack and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" build
echo
echo "Built the platform layer and the support library in $root/build."
echo "The driver stack cannot scan yet: no deliverable is built so far."
echo "Run the test suite with: scripts/test.sh"
