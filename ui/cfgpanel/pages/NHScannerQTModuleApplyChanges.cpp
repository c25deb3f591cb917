// The property-sheet host's Apply: each page keeps its switches in HWProps.ini. The page stays
// marked changed, so every later Apply writes again.
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

#include <QCheckBox>

int NHScannerQTModule::ApplyChanges() {
    if (m_iChanged == 0) {
        return 1;
    }
    if (m_iPageIndex == 0) {
        if (!IsConfigFormBuilt()) {
            return 1;
        }
        // Any state but unchecked (a partly checked box included) counts as on.
        SetHWPropInt(u"MaintenanceWarning",
                     m_ConfigUi.m_chkScnrCfgWarning->checkState() != Qt::Unchecked ? 1 : 0);
        setNotAsking(NotAskingValue(m_ConfigUi.m_chkFW->isChecked()));
        return 1;
    }
    if (m_iPageIndex == 2) {
        return ApplyHWIPPage();
    }
    return ApplyDriversPage();
}
