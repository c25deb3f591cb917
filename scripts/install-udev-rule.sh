#!/usr/bin/env bash
# Lets people use a real scanner: makes the udev rule for the devices of the driver's device list
# (the one the build writes, build/lld/package/scanlld.devices, or the one --list names, such as the
# list the installation laid into a prefix), installs it where the list says, makes the group
# "scanner" when there is none, and applies the rule to scanners plugged in already. Run as root
# (or it uses sudo). --print writes the rule to standard output and installs nothing.
# Usage: scripts/install-udev-rule.sh [--list FILE] [--print] [--service-account NAME]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/install-udev-rule.sh [--list FILE] [--print] [--service-account NAME]"
account=""
list=""
print=0
while [ $# -gt 0 ]; do
  case "$1" in
    --service-account) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; account=$2; shift 2 ;;
    --list) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; list=$2; shift 2 ;;
    --print) print=1; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
if [ -z "$list" ]; then
  for built in "$root/build/lld/package/scanlld.devices" "$root/build-test/lld/package/scanlld.devices"; do
    if [ -f "$built" ]; then
      list=$built
      break
    fi
  done
fi
if [ -z "$list" ] || [ ! -f "$list" ]; then
  echo "install-udev-rule: no device list${list:+ at $list}: build the driver first (scripts/run.sh)," \
       "or name a list with --list FILE" >&2
  exit 1
fi

hex4='[0-9A-F][0-9A-F][0-9A-F][0-9A-F]'
# "device USB\VID_vvvv&PID_pppp" lines, as "vvvv pppp" in lower case, the way sysfs shows the ids.
ids=$(awk '$1 == "device" && toupper($2) ~ /^USB\\VID_'"$hex4"'&PID_'"$hex4"'$/ {
             print tolower(substr($2, 9, 4)) " " tolower(substr($2, 18, 4)) }' "$list")
target=$(awk '$1 == "udev-rule" { print $2; exit }' "$list")
if [ -z "$ids" ]; then
  echo "install-udev-rule: $list names no USB device" >&2
  exit 1
fi
if [ -z "$target" ]; then
  echo "install-udev-rule: $list names no udev rule to install" >&2
  exit 1
fi

rule() {
  echo "# The devices of the driver's device list: the person at the seat may open them (uaccess), and"
  echo "# so may the members of the group \"scanner\", the account the HAL service runs as among them."
  echo "# Made by scripts/install-udev-rule.sh from $list."
  echo 'SUBSYSTEM!="usb", GOTO="krn_scanner_end"'
  echo 'ENV{DEVTYPE}!="usb_device", GOTO="krn_scanner_end"'
  while read -r vendor product; do
    echo "ATTR{idVendor}==\"$vendor\", ATTR{idProduct}==\"$product\", TAG+=\"uaccess\", GROUP=\"scanner\", MODE=\"0660\""
  done <<<"$ids"
  echo 'LABEL="krn_scanner_end"'
}

if [ "$print" -eq 1 ]; then
  rule
  exit 0
fi
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
getent group scanner >/dev/null || "${as_root[@]}" groupadd --system scanner
if [ -n "$account" ]; then
  "${as_root[@]}" usermod -a -G scanner "$account"
fi
made=$(mktemp)
trap 'rm -f "$made"' EXIT
rule >"$made"
"${as_root[@]}" install -D -m 0644 "$made" "$target"
if command -v udevadm >/dev/null; then
  "${as_root[@]}" udevadm control --reload-rules
  for vendor in $(cut -d' ' -f1 <<<"$ids" | sort -u); do
    "${as_root[@]}" udevadm trigger --subsystem-match=usb --attr-match=idVendor="$vendor" || true
  done
fi
echo "installed $target; unplug the scanner and plug it in again if it was open"
