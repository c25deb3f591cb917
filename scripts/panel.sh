#!/usr/bin/env bash
# Sets everything up, builds the plug-in host and the stack it installs and shows the scanner's configuration panel as a Qt host
# shows it: pluginhost installs the HAL service, the raster memory manager, the in-process HAL and
# the panel beside it into a prefix of its own, serves a simulated scanner there, opens it through
# the in-process HAL and shows the panel's pages in tabs. With a display the window opens (close
# it to end); without one, or with --screenshot, each page is written as a PNG file into
# build/panel/ instead.
# Usage: scripts/panel.sh [--screenshot] [--print]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pictures=0
host_options=()
for argument in "$@"; do
  case "$argument" in
    --screenshot) pictures=1 ;;
    --print) host_options+=(--print) ;;
    *) echo "usage: scripts/panel.sh [--screenshot] [--print]" >&2; exit 2 ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  pictures=1
fi
# Only the plug-in host and what it lays into its prefix and starts (its build dependencies), in
# the programs' configuration of build/ (scripts/build-options.sh), which scripts/run.sh shares.
options=()
source "$root/scripts/build-options.sh"
krn_program_options "$root/build"
"$root/scripts/setup.sh" build "${options[@]}" --target pluginhost
host="$root/build/tools/standins/pluginhost/pluginhost"
echo
if [ "$pictures" = 1 ]; then
  output="$root/build/panel"
  rm -rf "$output"
  "$host" --simulate --screenshot "$output" "${host_options[@]}"
  echo
  echo "The panel's pages are in $output:"
  ls -1 "$output"
else
  "$host" --simulate "${host_options[@]}"
fi
