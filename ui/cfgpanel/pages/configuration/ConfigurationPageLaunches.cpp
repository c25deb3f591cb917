// The programs the configuration page starts: the firmware updater, which the page waits for
// while the panel stays responsive, and the Scan Minder, which it leaves running.
#include <QPushButton>

#include "support/utilities/Folders.h"
#include "support/utilities/RunProcess.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

bool NHScannerQTModule::s_bFirmwareUpdateRunning = false;

namespace {

constexpr int kFirmwareUpdateWaitSeconds = 300;

// The folder of a Windows path: everything before its last backslash.
std::u16string FolderOf(const std::u16string& strPath) {
    const std::size_t uSlash = strPath.rfind(u'\\');
    return uSlash == std::u16string::npos ? std::u16string() : strPath.substr(0, uSlash);
}

} // namespace

// Messages keep being dispatched while the updater runs, so this slot may be clicked again; the
// flag turns the second click away. After a successful update the button stays disabled.
void NHScannerQTModule::on_m_btnUpdateFirmware_clicked(bool) {
    if (s_bFirmwareUpdateRunning || !m_pHAL) {
        return;
    }
    s_bFirmwareUpdateRunning = true;
    PumpedWaitScope wait(*this);
    std::u16string strUpdater;
    GetCommonFilesFolder(strUpdater);
    strUpdater += GetDeviceKeyString(u"FIRMWARE_UPDATER");
    const std::u16string strDevicePath = GetDeviceKeyString(u"SymbolicName");
    m_ConfigUi.m_btnUpdateFirmware->setEnabled(false);
    if (RunProcessAndWait(strUpdater, FolderOf(strUpdater), strDevicePath, 0, kFirmwareUpdateWaitSeconds) !=
        0) {
        m_ConfigUi.m_btnUpdateFirmware->setEnabled(true);
    }
    s_bFirmwareUpdateRunning = false;
}

void NHScannerQTModule::on_m_btnScnrCfgLaunchScanMinder_clicked() {
    const std::u16string strScanMinder = GetTavroScanMinderExecutable().toStdU16String();
    RunProcessAndWait(strScanMinder, FolderOf(strScanMinder), std::u16string(), 0, 0);
}

NHScannerQTModule::PumpedWaitScope::PumpedWaitScope(NHScannerQTModule& module) : m_Module(module) {
    ++m_Module.m_iPumpedWaits;
}

NHScannerQTModule::PumpedWaitScope::~PumpedWaitScope() {
    if (--m_Module.m_iPumpedWaits == 0 && m_Module.m_bDeletePending) {
        m_Module.m_bDeletePending = false;
        m_Module.deleteLater();
    }
}

// Deleting the module from inside the wait (a host that cancels its sheet while the updater
// runs) would free the slot that is still running; the deletion waits for the wait to end.
bool NHScannerQTModule::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::DeferredDelete && IsInPumpedWait()) {
        m_bDeletePending = true;
        return true;
    }
    return CNHScannerQTModuleBase::event(pEvent);
}

void NHScannerQTModule::DeleteWhenIdle() {
    if (!IsInPumpedWait()) {
        delete this;
        return;
    }
    hide();
    setParent(nullptr);
    m_bDeletePending = true;
}
