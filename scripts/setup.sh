#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing), then configures and builds.
# Usage: scripts/setup.sh BUILD_DIR [cmake options...] [--target TARGET...]
# Without --target it builds everything the configuration has; each --target TARGET builds only
# that target and what it needs. KRN_BUILD_JOBS sets the build's parallel jobs (default: every
# core).
set -euo pipefail

packages=(build-essential cmake pkg-config googletest libgtest-dev libgmock-dev
          libsqlite3-dev libxml2-dev libpng-dev libjpeg62-turbo-dev
          qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev fonts-dejavu-core
          clang-format ninja-build libusb-1.0-0-dev umockdev libumockdev-dev)

source "$(dirname "$0")/install-packages.sh"
krn_install_packages "${packages[@]}"

build_dir=$1
shift
configure=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--target" ] && [ $# -ge 2 ]; then
    targets+=(--target "$2")
    shift 2
  else
    configure+=("$1")
    shift
  fi
done
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}"
cmake --build "$root/$build_dir" -j "${KRN_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
