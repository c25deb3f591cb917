// The page counters' reset buttons: each resets its counter in the scanner between LockScanner
// and UnlockScanner and shows the new counts.
#include "interfaces/ScannerInfoPaths.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

// The reset's own result is not shown: the new counts tell. Only a failed unlock is reported.
void NHScannerQTModule::ResetButton(const std::u16string& strCounterName, ULONG ulValue) {
    const LockedControlResult result = ControlUnderLock(
        KRNHAL_CC_RESET_SCANNER_COUNTER, scanner_info_paths::ElementPath(strCounterName), ulValue);
    if (!result.bLocked) {
        return;
    }
    if (result.hrUnlock != S_OK) {
        ShowCriticalBox(tr("No connection with device"));
        return;
    }
    GetScannerInfo();
}

// The driver refuses to reset the total-pages count; the button stays hidden in both modes.
void NHScannerQTModule::on_m_btnScnrCfgAdfCtReset_clicked(bool) {
    ResetButton(scanner_info_paths::kAdfSimplexCount, 0);
    ReportSettingsChanged();
}

void NHScannerQTModule::on_m_btnScnrCfgRollerCleanCtReset_clicked(bool) {
    ResetButton(scanner_info_paths::kClearRollerScanCount, 0);
    ReportSettingsChanged();
}

void NHScannerQTModule::on_m_btnScnrCfgRollerReplaceCtReset_clicked(bool) {
    ResetButton(scanner_info_paths::kRollerScanCount, 0);
    ReportSettingsChanged();
}

void NHScannerQTModule::ReportSettingsChanged() {
    static_cast<IOrvModuleBase*>(this)->moduleSettingsHaveChanged(this);
}
