#!/usr/bin/env bash
# Sets everything up, builds the stack and shows the scanner's configuration panel as a Qt host
# shows it: pluginhost installs the HAL service, the raster memory manager, the in-process HAL and
# the panel beside it into a prefix of its own, serves a simulated scanner there, opens it through
# the in-process HAL and shows the panel's pages in tabs. With a display the window opens (close
# it to end); without one, or with --screenshot, each page is written as a PNG file into
# build/panel/ instead.
# Usage: scripts/panel.sh [--screenshot] [--print]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pictures=0
options=()
for argument in "$@"; do
  case "$argument" in
    --screenshot) pictures=1 ;;
    --print) options+=(--print) ;;
    *) echo "usage: scripts/panel.sh [--screenshot] [--print]" >&2; exit 2 ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  pictures=1
fi
"$root/scripts/setup.sh" build
host="$root/build/tools/standins/pluginhost/pluginhost"
echo
if [ "$pictures" = 1 ]; then
  output="$root/build/panel"
  rm -rf "$output"
  "$host" --simulate --screenshot "$output" "${options[@]}"
  echo
  echo "The panel's pages are in $output:"
  ls -1 "$output"
else
  "$host" --simulate "${options[@]}"
fi
