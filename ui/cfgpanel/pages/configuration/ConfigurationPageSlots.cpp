// The configuration page's check boxes: the maintenance-reminder switch, stored in HWProps.ini at
// once in plug-in mode and on Apply on a property page, and the firmware-notice choice, always
// stored on Apply.
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

void NHScannerQTModule::on_m_chkScnrCfgWarning_toggled(bool bChecked) {
    if (!m_bApplyAtOnce) {
        MarkPageChanged();
        return;
    }
    SetHWPropInt(u"MaintenanceWarning", bChecked ? 1 : 0);
    ReportSettingsChanged();
}

void NHScannerQTModule::on_m_chkFW_stateChanged(int) {
    MarkPageChanged();
}
