#!/usr/bin/env bash
# Lets people use a real scanner: makes the udev rule for the devices of the driver's device list
# (the one the build writes, build/lld/package/scanlld.devices, or the one --list names, such as the
# list the installation laid into a prefix), installs it as the project's rule in the system's
# rules folder, makes the group "scanner" when there is none, and applies the rule to scanners
# plugged in already. Run as root (or it uses sudo). --print writes the rule to standard output and
# installs nothing.
#
# A list is a file its owner may write, and this script runs as root: from the list it takes only
# the devices' ids, each checked to be four hexadecimal digits, and it refuses a list with any
# line it does not know, an id that is no id, a rule other than the project's own or a command
# other than this script. Where the rule goes and what runs are this script's own.
# Usage: scripts/install-udev-rule.sh [--list FILE] [--print] [--service-account NAME]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
self=$(realpath -e -- "$root/scripts/install-udev-rule.sh")
usage="usage: scripts/install-udev-rule.sh [--list FILE] [--print] [--service-account NAME]"
# The rule the project installs; lld/package/CMakeLists.txt writes the same path into the list.
rules_folder=/etc/udev/rules.d
target="$rules_folder/70-krn-scanner.rules"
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
if [ -n "$account" ] && ! [[ "$account" =~ ^[a-z_][a-z0-9_-]*[$]?$ ]]; then
  echo "install-udev-rule: \"$account\" is no account name" >&2
  exit 2
fi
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

# The list's lines, each checked: "vvvv pppp" (lower case, as sysfs shows the ids) for each device,
# or a line "refused: <why>" for the first line that is not the list this script would accept.
checked=$(awk -v target="$target" '
  function refuse(why) { print "refused: line " NR ": " why; exit }
  { sub(/\r$/, "") }
  /^[ \t]*(#|$)/ { next }
  {
    key = $1
    value = $0
    sub(/^[ \t]*[^ \t]+[ \t]*/, "", value)
    sub(/[ \t]+$/, "", value)
    if (key == "device") {
      if (toupper(value) !~ /^USB\\VID_[0-9A-F][0-9A-F][0-9A-F][0-9A-F]&PID_[0-9A-F][0-9A-F][0-9A-F][0-9A-F]$/)
        refuse("\"" value "\" is no USB\\VID_vvvv&PID_pppp hardware id")
      print tolower(substr(value, 9, 4)) " " tolower(substr(value, 18, 4))
    } else if (key == "udev-rule") {
      if (value != target) refuse("the rule " value " is not the rule of the project, " target)
      rule = 1
    } else if (key == "grant-command") {
      print "command " value
    } else {
      refuse("unknown entry \"" key "\"")
    }
  }
  END { if (!rule) print "refused: it names no udev rule to install" }' "$list")
refusal=$(grep -m 1 '^refused: ' <<<"$checked" | cut -c 10- || true)
if [ -z "$refusal" ]; then
  # The command that installs the rule, as the list names it: this script, wherever the list
  # was made from it, and never anything that would run.
  while read -r command; do
    if [ "$(realpath -m -- "$command")" != "$self" ]; then
      refusal="the command $command is not this script, $self"
      break
    fi
  done < <(sed -n 's/^command //p' <<<"$checked")
fi
if [ -n "$refusal" ]; then
  echo "install-udev-rule: $list: $refusal" >&2
  exit 1
fi
ids=$(grep -E '^[0-9a-f]{4} [0-9a-f]{4}$' <<<"$checked" | sort -u || true)
if [ -z "$ids" ]; then
  echo "install-udev-rule: $list names no USB device" >&2
  exit 1
fi

rule() {
  echo "# The devices of the driver's device list: the person at the seat may open them (uaccess), and"
  echo "# so may the members of the group \"scanner\", the account the HAL service runs as among them."
  echo "# Made by scripts/install-udev-rule.sh."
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
  "${as_root[@]}" usermod -a -G scanner -- "$account"
fi
made=$(mktemp)
trap 'rm -f "$made"' EXIT
rule >"$made"
"${as_root[@]}" install -d -m 0755 "$rules_folder"
"${as_root[@]}" install -m 0644 "$made" "$target"
if command -v udevadm >/dev/null; then
  "${as_root[@]}" udevadm control --reload-rules
  for vendor in $(cut -d' ' -f1 <<<"$ids" | sort -u); do
    "${as_root[@]}" udevadm trigger --subsystem-match=usb --attr-match=idVendor="$vendor" || true
  done
fi
echo "installed $target; unplug the scanner and plug it in again if it was open"
