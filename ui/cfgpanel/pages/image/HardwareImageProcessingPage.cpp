// The hardware image-processing page: ten switches of HWProps.ini that take functions the
// scanner performs in hardware out of its supported settings. The page reads the file when it is
// filled and writes it on Apply; it never talks to the HAL.
#include <QCheckBox>

#include "ui/cfgpanel/pages/NHScannerQTModule.h"

std::vector<NHScannerQTModule::HWPropSwitch> NHScannerQTModule::HWIPSwitches() const {
    return {
        {m_HWIPUi.m_chkDriverHWIP_ACD, u"HWIP_ACD"},
        {m_HWIPUi.m_chkDriverHWIP_BDR, u"HWIP_BDR"},
        {m_HWIPUi.m_chkDriverHWIP_CropDeskew, u"HWIP_CropDeskew"},
        {m_HWIPUi.m_chkDriverHWIP_Despeckle, u"HWIP_Despeckle"},
        {m_HWIPUi.m_chkDriverHWIP_IE, u"HWIP_IE"},
        {m_HWIPUi.m_chkDriverHWIP_RB, u"HWIP_RB"},
        {m_HWIPUi.m_chkDriverHWIP_Rotate, u"HWIP_Rotate"},
        {m_HWIPUi.m_chkDriverHWIP_BPD, u"HWIP_BPD"},
        {m_HWIPUi.m_chkDriverHWIP_SB, u"HWIP_SB"},
        {m_HWIPUi.m_chkDriverHWIP_ColorDrop, u"HWIP_ColorDropout"},
    };
}

// A missing key reads as on. Only an elevated administrator may change the switches.
void NHScannerQTModule::UpdateHWIPSettings() {
    if (!IsHWIPFormBuilt()) {
        return;
    }
    const std::vector<HWPropSwitch> switches = HWIPSwitches();
    const std::vector<QSignalBlocker> blockers = BlockSwitchSignals(switches);
    for (const HWPropSwitch& entry : switches) {
        entry.pBox->setChecked(GetHWPropInt(entry.pszKey, 1, u"TWAIN") != 0);
    }
    if (IsElevatedAdmin()) {
        return;
    }
    const QString strTip = IsAdminGroupMember()
                               ? tr("This option can only be changed when the scanner properties windows are "
                                    "opened from the Windows Control Panel")
                               : tr("You need administrative privileges to change this setting.");
    for (const HWPropSwitch& entry : switches) {
        entry.pBox->setEnabled(false);
        entry.pBox->setToolTip(strTip);
    }
}

// Writes nothing for a page that was not changed; the changed flag stays set, so each later
// Apply writes again. Write failures leave the boxes as they are and are not reported.
int NHScannerQTModule::ApplyHWIPPage() {
    if (m_iPageIndex != 2 || m_iChanged == 0 || !IsHWIPFormBuilt()) {
        return 1;
    }
    for (const HWPropSwitch& entry : HWIPSwitches()) {
        SetHWPropInt(entry.pszKey, entry.pBox->checkState() != Qt::Unchecked ? 1 : 0);
    }
    return 1;
}
