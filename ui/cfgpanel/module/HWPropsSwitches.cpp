// What the pages that edit HWProps.ini share about their check boxes.
#include <QCheckBox>

#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"

std::vector<QSignalBlocker>
CNHScannerQTModuleBase::BlockSwitchSignals(const std::vector<HWPropSwitch>& switches) {
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(switches.size());
    for (const HWPropSwitch& entry : switches) {
        blockers.emplace_back(entry.pBox);
    }
    return blockers;
}
