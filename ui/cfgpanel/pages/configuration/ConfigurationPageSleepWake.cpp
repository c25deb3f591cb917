// Sleep and Wake: the scanner's lamp item switched between low power and awake, between
// LockScanner and UnlockScanner.
#include "interfaces/SettingsDocumentPaths.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

// Only a failed control call is reported; the unlock's result is not.
void NHScannerQTModule::Lamp(bool bOn) {
    const LockedControlResult result =
        ControlUnderLock(KRNHAL_CC_CONTROL, settings_paths::LampControl(), bOn ? 1 : 0);
    if (result.bLocked && result.hrControl != S_OK) {
        ShowCriticalBox(tr("No connection with device"));
    }
}

void NHScannerQTModule::on_m_btnScnrCfgSleep_clicked(bool) {
    Lamp(false);
    ReportSettingsChanged();
}

void NHScannerQTModule::on_m_btnScnrCfgWake_clicked(bool) {
    Lamp(true);
    ReportSettingsChanged();
}
