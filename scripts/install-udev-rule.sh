#!/usr/bin/env bash
# Lets people use a real scanner: installs the project's udev rule for the supported scanners
# (scripts/udev/70-krn-scanner.rules), makes the group "scanner" when there is none, and applies the
# rule to scanners plugged in already. Run as root (or it uses sudo).
# Usage: scripts/install-udev-rule.sh [--service-account NAME]   (adds NAME to the group)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
account=""
if [ "${1:-}" = "--service-account" ] && [ $# -ge 2 ]; then
  account=$2
elif [ $# -gt 0 ]; then
  echo "usage: scripts/install-udev-rule.sh [--service-account NAME]" >&2
  exit 2
fi
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
getent group scanner >/dev/null || "${as_root[@]}" groupadd --system scanner
if [ -n "$account" ]; then
  "${as_root[@]}" usermod -a -G scanner "$account"
fi
"${as_root[@]}" install -m 0644 "$root/scripts/udev/70-krn-scanner.rules" /etc/udev/rules.d/70-krn-scanner.rules
if command -v udevadm >/dev/null; then
  "${as_root[@]}" udevadm control --reload-rules
  "${as_root[@]}" udevadm trigger --subsystem-match=usb --attr-match=idVendor=f2c4 || true
fi
echo "installed /etc/udev/rules.d/70-krn-scanner.rules; unplug the scanner and plug it in again if it was open"
