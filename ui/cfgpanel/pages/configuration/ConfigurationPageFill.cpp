// The configuration page's fill: the scanner's identity, versions, memory and counters from its
// information document, the power time-out rows, the firmware-update button, what the user's
// rights allow and the Scan Minder button.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <cstdint>
#include <limits>
#include <string>

#include "interfaces/ScannerInfoPaths.h"
#include "interfaces/SettingsDocumentPaths.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

namespace {

namespace paths = settings_paths;
namespace info_paths = scanner_info_paths;

// Where the supported document keeps the power-off time-out's range; FillTimeouts reads the spin
// box's minimum, maximum and step from this element.
const std::u16string kOffTimeoutRange =
    paths::Anywhere(paths::kHardwareSettings) + u"/" + paths::RangeValueOf(paths::kOffTimeout);

// The current node's leading decimal digits as an unsigned number, so that counts of 2^31 and
// more stay positive; the default when the node has no text. Digits beyond what 64 bits hold
// give the largest number.
std::uint64_t CurrentUnsigned(MSXML6StoreSTL& store, std::uint64_t uDefault) {
    std::u16string strText;
    // The default stands for missing or empty text only. Text that starts with something other
    // than a digit gives 0, and "12 pages" gives 12.
    if (!store.GetText(strText) || strText.empty()) {
        return uDefault;
    }
    std::uint64_t uValue = 0;
    for (const char16_t ch : strText) {
        if (ch < u'0' || ch > u'9') {
            break;
        }
        const unsigned uDigit = static_cast<unsigned>(ch - u'0');
        // Tests before multiplying, since the product itself would wrap. With 1844674407370955161
        // read so far, a 5 still fits and gives exactly the 64-bit maximum, 18446744073709551615;
        // for a 6 the limit drops to 1844674407370955160, so the maximum is returned instead.
        if (uValue > (std::numeric_limits<std::uint64_t>::max() - uDigit) / 10) {
            return std::numeric_limits<std::uint64_t>::max();
        }
        uValue = uValue * 10 + uDigit;
    }
    return uValue;
}

// The scanner's texts are shown as the characters they are: a value that looks like markup is
// no markup, and an image tag in it must not make the label load a file.
void SetTextFrom(MSXML6StoreSTL& info, const std::u16string& strPath, QLabel* pLabel,
                 std::u16string* pKept = nullptr) {
    std::u16string strText;
    // When the document lacks the element, the label keeps its former text and the caller's string
    // is left untouched.
    if (!info.SelectNode(strPath.c_str())) {
        return;
    }
    info.GetText(strText);
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setText(QString::fromStdU16String(strText));
    if (pKept != nullptr) {
        *pKept = strText;
    }
}

void SetCountFrom(MSXML6StoreSTL& info, const std::u16string& strPath, QLabel* pLabel) {
    // SelectNode makes the element the store's current node, which is the one CurrentUnsigned
    // reads. A count that is not reported leaves the label as it was.
    if (info.SelectNode(strPath.c_str())) {
        pLabel->setText(QStringLiteral("%1").arg(CurrentUnsigned(info, 0)));
    }
}

} // namespace

// Fetches the information document through the HAL and spreads it over the page. True means the
// document was read, not that each element was found in it. When reading fails the labels keep
// their texts, but the firmware button, the rights and the Scan Minder button are still brought up
// to date. Without a HAL or the configuration form nothing is touched.
bool NHScannerQTModule::GetScannerInfo() {
    if (!m_pHAL || !IsConfigFormBuilt()) {
        return false;
    }
    const QString strFirmwareTip = tr(
        "Check the scanner\u2019s firmware version against the version included with the scanner driver.<br/>"
        "When the scanner is connected to the computer and this option is selected, or when a different "
        "scanner of the same model is connected, a notification will show in indicating that the firmware "
        "version is out of date.<br/>Deselect this option to stop being notified of the different version "
        "if you do not want to update the firmware.");
    // A fill is no change of the user's: the check box's handler would mark the page changed.
    const bool bBlocked = m_ConfigUi.m_chkFW->blockSignals(true);
    m_ConfigUi.m_chkFW->setChecked(getNotAsking());
    m_ConfigUi.m_chkFW->blockSignals(bBlocked);
    m_ConfigUi.m_chkFW->setToolTip(strFirmwareTip);
    m_ConfigUi.m_lblFW->setToolTip(strFirmwareTip);

    MSXML6StoreSTL supported;
    // The result is not tested here, because FillTimeouts uses this document only if it finds the
    // power-off range in it.
    FetchSupported(supported);

    bool bRead = false;
    std::u16string strRunning;
    std::u16string strDriver;
    BSTR strInfo = nullptr;
    const HRESULT hr = CallHAL(KRNHAL_CC_INFO, nullptr, &strInfo);
    MSXML6StoreSTL info;
    // The order matters: the string is tested for null before it is parsed, and the root is
    // selected before any path is looked up.
    if (SUCCEEDED(hr) && strInfo != nullptr && info.LoadXML(strInfo) && info.GoRoot()) {
        SetTextFrom(info, info_paths::ElementPath(info_paths::kSerialNumber),
                    m_ConfigUi.m_lblScnrCfgSerNumVal);
        // The running version is kept as well as shown, for FillFirmwareButton to compare with the
        // driver's.
        SetTextFrom(info, info_paths::ElementPath(info_paths::kFirmwareVersion),
                    m_ConfigUi.m_lblScnrCfgFwVersionVal, &strRunning);
        SetTextFrom(info, info_paths::ElementPath(info_paths::kDriverVersion),
                    m_ConfigUi.m_lblScnrCfgDrvVersionVal);
        SetTextFrom(info, info_paths::ElementPath(info_paths::kDataSourceVersion),
                    m_ConfigUi.m_lblScnrCfgTwainVersionVal);
        FillTimeouts(info, supported);
        SetCountFrom(info, info_paths::ElementPath(info_paths::kClearRollerScanCount),
                     m_ConfigUi.m_lblScnrCfgRollerCleanCtVal);
        SetCountFrom(info, info_paths::ElementPath(info_paths::kRollerScanCount),
                     m_ConfigUi.m_lblScnrCfgRollerReplaceCtVal);
        SetCountFrom(info, info_paths::ElementPath(info_paths::kAdfCount), m_ConfigUi.m_lblScnrCfgAdfCtVal);
        // A threshold the scanner does not report keeps its earlier value, which is the 0 from
        // InitVars on the first fill.
        if (info.SelectNode(info_paths::ElementPath(info_paths::kClearRollerScanWarning).c_str())) {
            m_iCleanRollersThreshold = info.GetInt(0);
        }
        if (info.SelectNode(info_paths::ElementPath(info_paths::kRollerScanWarning).c_str())) {
            m_iReplaceRollersThreshold = info.GetInt(0);
        }
        // This is the firmware version compared with the running one below; it stays empty when
        // the element is missing.
        if (info.SelectNode(info_paths::ElementPath(info_paths::kDefaultFirmwareVersion).c_str())) {
            info.GetText(strDriver);
        }
        if (info.SelectNode(info_paths::ElementPath(info_paths::kScannerMemory).c_str())) {
            m_ConfigUi.m_lblScnrCfgScannerMemoryVal->setText(tr("%1 MB").arg(info.GetInt(0)));
        }
        bRead = true;
    }
    // The caller owns the string the HAL returned. Freeing it outside the block covers the failed
    // cases too, and null is allowed.
    SysFreeString(strInfo);
    FillFirmwareButton(strRunning, strDriver);
    // Has to follow the tooltips set above: for a user without elevated rights it replaces the
    // firmware tips with the reason the option is locked.
    FillRights();
    FillScanMinderButton();
    return bRead;
}

// The caller must have checked m_pHAL, as GetScannerInfo does, and must free the string that comes
// back. The HRESULT is passed on as it is, so the caller decides what counts as success.
HRESULT NHScannerQTModule::CallHAL(LONG lControlCode, BSTR strXMLIn, BSTR* pstrXMLOut) {
    VARIANT vIn;
    VARIANT vOut;
    VariantInit(&vIn);
    VariantInit(&vOut);
    const HRESULT hr = m_pHAL->Control(lControlCode, strXMLIn, pstrXMLOut, &vIn, &vOut);
    // Releases whatever the HAL may have put into the output VARIANT. The input one was left empty
    // and owns nothing.
    VariantClear(&vOut);
    return hr;
}

// A time-out the scanner does not report cannot be changed: its row is disabled and says so.
void NHScannerQTModule::FillTimeouts(MSXML6StoreSTL& info, MSXML6StoreSTL& supported) {
    // One entry per time-out, so that the sleep and power-off rows go through the same steps.
    // iDefault is the fallback handed to GetInt when the element is read: 15 for sleep, 0 for
    // power-off.
    struct Row {
        std::u16string strPath;
        int iDefault;
        QSpinBox* pSpin;
        QLabel* pLabel;
        QPushButton* pSet;
        QPushButton* pReset;
        QString strSpinTip;
        QString strSetTip;
        QString strResetTip;
    };
    const Row rows[] = {
        {info_paths::ElementPath(info_paths::kPowerSaveTimeout), 15, m_ConfigUi.m_spnScnrCfgPwrSave,
         m_ConfigUi.m_lblScnrCfgPwrSave, m_ConfigUi.m_btnScnrCfgTimeoutSet,
         m_ConfigUi.m_btnScnrCfgTimeoutReset,
         tr("Input the number of minutes you want the scanner to wait before it goes into sleep mode"),
         tr("Save any changes in the sleep mode field"), tr("Reset to the default sleep mode timeout")},
        {info_paths::ElementPath(info_paths::kPowerOffTimeout), 0, m_ConfigUi.m_spnScnrCfgPwrOff,
         m_ConfigUi.m_lblScnrCfgPwrOff, m_ConfigUi.m_btnScnrCfgOffTimeoutSet,
         m_ConfigUi.m_btnScnrCfgOffTimeoutReset,
         tr("Input the number of minutes you want the scanner to wait before it turns itself off"),
         tr("Save any changes in the power off field"), tr("Reset to the default power off timeout")},
    };
    for (const Row& row : rows) {
        // This also makes the time-out the current node of info, and GetInt below reads from
        // there. The range lookup in between moves only the position in supported, a separate
        // store, so the two do not disturb each other.
        const bool bPresent = info.SelectNode(row.strPath.c_str());
        if (bPresent) {
            // Only the power-off box takes its range from the supported document. The sleep box,
            // and the power-off box when no range is found, keep the limits they already have.
            if (row.pSpin == m_ConfigUi.m_spnScnrCfgPwrOff &&
                supported.SelectNode(kOffTimeoutRange.c_str())) {
                // The range must be set before the value, because a QSpinBox forces a value into
                // its current limits: with a maximum of 60 still in place, a reported 120 would be
                // shown as 60. A missing attribute falls back to 0, 60 or a step of 1.
                row.pSpin->setRange(supported.GetAttributeInt(settings_paths::kMinimumAttribute, 0),
                                    supported.GetAttributeInt(settings_paths::kMaximumAttribute, 60));
                row.pSpin->setSingleStep(supported.GetAttributeInt(settings_paths::kStepAttribute, 1));
            }
            row.pSpin->setValue(info.GetInt(row.iDefault));
            // Sized once it has the scanner's range and its value: a layout short of room would
            // otherwise squeeze the box below its longest text.
            row.pSpin->setMinimumWidth(row.pSpin->sizeHint().width());
        }
        // The casts give the braced list a single element type; the loop could not deduce one from
        // three different widget classes.
        for (QWidget* pWidget : {static_cast<QWidget*>(row.pSpin), static_cast<QWidget*>(row.pLabel),
                                 static_cast<QWidget*>(row.pSet), static_cast<QWidget*>(row.pReset)}) {
            // Set in both directions, so a row disabled by one fill comes back when a later
            // document reports the time-out.
            pWidget->setEnabled(bPresent);
        }
        const QString strSpinTip = bPresent ? row.strSpinTip : tr("This value cannot be adjusted");
        row.pSpin->setToolTip(strSpinTip);
        row.pLabel->setToolTip(strSpinTip);
        row.pSet->setToolTip(bPresent ? row.strSetTip : tr("This value cannot be set"));
        row.pReset->setToolTip(bPresent ? row.strResetTip : tr("This value cannot be reset"));
    }
}

// The update is offered to an elevated administrator when the driver carries another firmware
// than the scanner runs; never while the updater this page started still runs.
void NHScannerQTModule::FillFirmwareButton(const std::u16string& strRunning,
                                           const std::u16string& strDriver) {
    QPushButton* pUpdate = m_ConfigUi.m_btnUpdateFirmware;
    // An empty driver version means that the document was not read or does not name one, so there
    // is nothing to offer. The versions are compared as plain text: any difference counts, an
    // older driver version included.
    if (!strDriver.empty() && strDriver != strRunning && !s_bFirmwareUpdateRunning && IsElevatedAdmin()) {
        pUpdate->setEnabled(true);
        pUpdate->setToolTip(
            tr("If the scanner's firmware version is out of date, click this button to update the "
               "scanner"));
        return;
    }
    pUpdate->setToolTip(QString());
}

// Tells three kinds of user apart: an elevated administrator gets the working tips, while a member
// of the administrators group without elevation and a user outside the group both find the
// controls disabled and differ only in the explanation shown.
void NHScannerQTModule::FillRights() {
    QWidget* const resets[] = {m_ConfigUi.m_btnScnrCfgAdfCtReset, m_ConfigUi.m_btnScnrCfgRollerCleanCtReset,
                               m_ConfigUi.m_btnScnrCfgRollerReplaceCtReset};
    // Nothing is enabled here; the elevated case changes tooltips only and leaves each widget's
    // enabled state as it finds it.
    if (IsElevatedAdmin()) {
        m_ConfigUi.m_btnScnrCfgAdfCtReset->setToolTip(
            tr("Reset the total number of pages scanned back to 0"));
        m_ConfigUi.m_btnScnrCfgRollerCleanCtReset->setToolTip(
            tr("Reset the scan count back to 0 after the rollers have been cleaned"));
        m_ConfigUi.m_btnScnrCfgRollerReplaceCtReset->setToolTip(
            tr("Reset the scan count back to 0 after the rollers have been replaced"));
        m_ConfigUi.m_chkScnrCfgWarning->setToolTip(
            tr("Display a notification when it is time to clean or replace the rollers"));
        return;
    }
    // Runs for both kinds of user without elevation, before the group test picks the wording of
    // the tips.
    for (QWidget* pWidget : resets) {
        pWidget->setEnabled(false);
    }
    m_ConfigUi.m_chkScnrCfgWarning->setEnabled(false);
    m_ConfigUi.m_chkFW->setEnabled(false);
    m_ConfigUi.m_lblFW->setEnabled(false);
    QWidget* const firmware[] = {m_ConfigUi.m_btnUpdateFirmware, m_ConfigUi.m_chkFW, m_ConfigUi.m_lblFW};
    // Membership alone is not enough to change these settings, but such a user can get there by
    // opening the window another way, so the tip says how.
    if (IsAdminGroupMember()) {
        const QString strTip =
            tr("This option can only be changed when the scanner properties windows are opened "
               "from the Windows Control Panel");
        for (QWidget* pWidget : resets) {
            pWidget->setToolTip(strTip);
        }
        m_ConfigUi.m_chkScnrCfgWarning->setToolTip(strTip);
        for (QWidget* pWidget : firmware) {
            pWidget->setToolTip(strTip);
        }
        return;
    }
    for (QWidget* pWidget : resets) {
        pWidget->setToolTip(tr("You need administrative privileges to reset this counter"));
    }
    m_ConfigUi.m_chkScnrCfgWarning->setToolTip(tr("You need administrative privileges to adjust this value"));
    for (QWidget* pWidget : firmware) {
        pWidget->setToolTip(tr("You need administrative privileges to update scanner firmware"));
    }
}

// The installation is looked up again on each fill, so a Scan Minder installed or removed while
// the page is open shows at the next refresh.
void NHScannerQTModule::FillScanMinderButton() {
    QPushButton* pLaunch = m_ConfigUi.m_btnScnrCfgLaunchScanMinder;
    const bool bInstalled = IsTavroScanMinderInstalled();
    pLaunch->setEnabled(bInstalled);
    pLaunch->setToolTip(bInstalled
                            ? tr("Open the Tavro Scan Minder to adjust the maintenance reminder thresholds")
                            : tr("Install the Tavro Scan Minder to enable this option"));
}
