// The power time-outs' Set and Reset buttons: the value goes into the scanner's current settings,
// the only settings the panel edits on the current document rather than the supported one.
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include "interfaces/SettingsDocumentPaths.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

namespace {

namespace paths = settings_paths;

// A time-out's value below the hardware settings: where Set writes it, and where Reset reads it.
std::u16string SetPath(std::u16string_view timeout) {
    return paths::Anywhere(paths::kHardwareSettings) + u"/" + paths::RangeValueOf(timeout);
}
std::u16string ResetPath(std::u16string_view timeout) {
    return u"//./" + std::u16string(paths::kHardwareSettings) + u"/" + paths::RangeValueOf(timeout);
}

const std::u16string kSleepSetPath = SetPath(paths::kSleepTimeout);
const std::u16string kSleepResetPath = ResetPath(paths::kSleepTimeout);
const std::u16string kOffSetPath = SetPath(paths::kOffTimeout);
const std::u16string kOffResetPath = ResetPath(paths::kOffTimeout);

} // namespace

// The current settings at the time-out's Range/Value. The HAL's result: its HRESULT on an
// error, else 1 when fetched (nothing sent yet), else the status it answered.
HRESULT NHScannerQTModule::FetchCurrentAt(MSXML6StoreSTL& store, const char16_t* pszPath, bool* pbFound) {
    *pbFound = false;
    BSTR strCurrent = nullptr;
    HRESULT hr = CallHAL(KRNHAL_CC_GET_CURRENT, nullptr, &strCurrent);
    if (hr == S_OK) {
        hr = 1;
        *pbFound =
            strCurrent != nullptr && store.LoadXML(strCurrent) && store.GoRoot() && store.SelectNode(pszPath);
    }
    SysFreeString(strCurrent);
    return hr;
}

NHScannerQTModule::TimeoutRow NHScannerQTModule::SleepRow() const {
    return {m_ConfigUi.m_spnScnrCfgPwrSave,
            m_ConfigUi.m_btnScnrCfgTimeoutSet,
            m_ConfigUi.m_btnScnrCfgTimeoutReset,
            kSleepSetPath.c_str(),
            kSleepResetPath.c_str(),
            true};
}

NHScannerQTModule::TimeoutRow NHScannerQTModule::OffRow() const {
    return {m_ConfigUi.m_spnScnrCfgPwrOff,
            m_ConfigUi.m_btnScnrCfgOffTimeoutSet,
            m_ConfigUi.m_btnScnrCfgOffTimeoutReset,
            kOffSetPath.c_str(),
            kOffResetPath.c_str(),
            false};
}

void NHScannerQTModule::on_m_btnScnrCfgTimeoutSet_clicked(bool) {
    SetTimeout(SleepRow());
}

void NHScannerQTModule::on_m_btnScnrCfgOffTimeoutSet_clicked(bool) {
    SetTimeout(OffRow());
}

void NHScannerQTModule::on_m_btnScnrCfgTimeoutReset_clicked(bool) {
    ResetTimeout(SleepRow(), &NHScannerQTModule::on_m_btnScnrCfgTimeoutSet_clicked);
}

void NHScannerQTModule::on_m_btnScnrCfgOffTimeoutReset_clicked(bool) {
    ResetTimeout(OffRow(), &NHScannerQTModule::on_m_btnScnrCfgOffTimeoutSet_clicked);
}

// The spin box's value goes into the current settings; a current document without the time-out
// sends nothing and counts as a failure.
void NHScannerQTModule::SetTimeout(const TimeoutRow& row) {
    if (!m_pHAL) {
        ShowCriticalBox(tr("No connection with device"));
        return;
    }
    row.pSet->setEnabled(false);
    MSXML6StoreSTL current;
    bool bFound = false;
    HRESULT hr = FetchCurrentAt(current, row.pszSetPath, &bFound);
    if (bFound && current.SetInt(static_cast<int>(row.pSpin->cleanText().toUInt()))) {
        std::u16string strDocument;
        if (current.GetDocumentXML(strDocument)) {
            BSTR strIn = SysAllocStringLen(strDocument.data(), static_cast<UINT>(strDocument.size()));
            BSTR strOut = nullptr;
            hr = CallHAL(KRNHAL_CC_SET_CURRENT, strIn, &strOut);
            SysFreeString(strIn);
            SysFreeString(strOut);
        }
    }
    if (hr == KRNHAL_E_BUSY) {
        ShowTimeoutBusyBox(row.bBusyAsInformativeText);
    } else if (hr != S_OK) {
        ShowCriticalBox(tr("No connection with device"));
    } else {
        GetScannerInfo();
    }
    ReportSettingsChanged();
    row.pSet->setEnabled(true);
}

// The sleep row tells of a busy scanner in the box's informative text, the power-off row in its
// main text.
void NHScannerQTModule::ShowTimeoutBusyBox(bool bAsInformativeText) {
    const QString strBusy = tr("The scanner is in use by another application");
    if (!bAsInformativeText) {
        ShowCriticalBox(strBusy);
        return;
    }
    QMessageBox box(this);
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(tr("Error Occurred"));
    box.setInformativeText(strBusy);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.raise();
    box.exec();
}

// The time-out's default from the current settings, set through the row's Set slot.
void NHScannerQTModule::ResetTimeout(const TimeoutRow& row, void (NHScannerQTModule::*pfnSet)(bool)) {
    if (!m_pHAL) {
        ShowCriticalBox(tr("No connection with device"));
        return;
    }
    row.pReset->setEnabled(false);
    MSXML6StoreSTL current;
    bool bFound = false;
    FetchCurrentAt(current, row.pszResetPath, &bFound);
    const int iDefault = bFound ? current.GetAttributeInt(u"Default", -1) : -1;
    if (iDefault >= 0) {
        row.pSpin->setValue(iDefault);
        (this->*pfnSet)(false);
    } else {
        ShowCriticalBox(tr("No connection with device"));
    }
    ReportSettingsChanged();
    row.pReset->setEnabled(true);
}
