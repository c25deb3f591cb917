#!/usr/bin/env bash
# Refreshes the panel's translation sources (ui/cfgpanel/translations/*.ts) from its code and
# forms with lupdate, keeping every translation already made. For developers after changing a
# text; the build only compiles the .ts files and never runs this.
#
# Two files a language:
#   scannerzp_<lang>.ts          the panel: "NHScannerQTModule", "NHScannerQTModuleConfigPanel",
#                                "NHScannerQTModuleConfigPanelHWIP", "NHScannerQTModuleDocPanel",
#                                "NHScannerQTModuleImagePanel" (English without the HWIP page)
#   krndriverconfigui_<lang>.ts  the Drivers page: "CNHScannerQTModuleBase", "DriversConfig",
#                                "Global" and the Drivers page's own tool tips in the
#                                "NHScannerQTModuleConfigPanel" context (English: no messages)
# lupdate cannot tell them apart, so each file gets every text and then loses what belongs to
# the other file; lconvert writes the result in Linguist's own layout.
# Usage: scripts/update-translations.sh   (needs lupdate and lconvert from qttools5-dev-tools, python3)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
panel=$root/ui/cfgpanel
translations=$panel/translations
lupdate=$(command -v lupdate || echo /usr/lib/qt5/bin/lupdate)
lconvert=$(command -v lconvert || echo /usr/lib/qt5/bin/lconvert)
for tool in "$lupdate" "$lconvert" python3; do
  command -v "$tool" >/dev/null || { echo "update-translations: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sources=("$panel"/*.cpp "$panel"/*.h "$panel"/forms/*.ui)

# The file that gives a message its place: the code of the Drivers page's base class puts its
# tool tips into the configuration form's context.
filter() { # kind language in out
  python3 - "$@" <<'PY'
import sys, xml.etree.ElementTree as ET

kind, language, source, target = sys.argv[1:5]
panel = {"NHScannerQTModule", "NHScannerQTModuleConfigPanel", "NHScannerQTModuleConfigPanelHWIP",
         "NHScannerQTModuleDocPanel", "NHScannerQTModuleImagePanel"}
drivers = {"CNHScannerQTModuleBase", "DriversConfig", "Global"}
drivers_code = "NHScannerQTModuleBase.cpp"

def from_drivers_code(message):
    files = {l.get("filename", "").rsplit("/", 1)[-1] for l in message.findall("location")}
    return drivers_code in files

def keeps(context, message):
    if kind == "drivers":
        if language == "en":
            return False
        if context == "NHScannerQTModuleConfigPanel":
            return from_drivers_code(message)
        return context in drivers
    if language == "en" and context == "NHScannerQTModuleConfigPanelHWIP":
        return False
    if context == "NHScannerQTModuleConfigPanel" and from_drivers_code(message):
        return False
    return context in panel

tree = ET.parse(source)
root = tree.getroot()
for context in list(root.findall("context")):
    name = context.findtext("name")
    for message in list(context.findall("message")):
        if not keeps(name, message):
            context.remove(message)
    if not context.findall("message"):
        root.remove(context)
tree.write(target, encoding="utf-8", xml_declaration=True)
PY
}

for ts in "$translations"/scannerzp_*.ts "$translations"/krndriverconfigui_*.ts; do
  file=$(basename "$ts" .ts)
  language=${file##*_}
  kind=panel
  [[ $file == krndriverconfigui_* ]] && kind=drivers
  cp "$ts" "$work/$file.ts"
  "$lupdate" -silent -locations absolute "${sources[@]}" -ts "$work/$file.ts"
  filter "$kind" "$language" "$work/$file.ts" "$work/$file.filtered.ts"
  "$lconvert" -locations none -i "$work/$file.filtered.ts" -o "$ts"
  echo "updated ${ts#"$root"/}"
done
