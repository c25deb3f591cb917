// The property-sheet host's Apply: the device settings page and the hardware image-processing
// page keep their switches in HWProps.ini. The page stays marked changed, so every later Apply
// writes again.
#include "ui/cfgpanel/NHScannerQTModule.h"

#include <QCheckBox>

namespace {

// Any state but unchecked (a partly checked box included) counts as on.
int SwitchValue(const QCheckBox* pBox) {
    return pBox->checkState() != Qt::Unchecked ? 1 : 0;
}

} // namespace

int NHScannerQTModule::ApplyChanges() {
    if (m_iChanged == 0) {
        return 1;
    }
    if (m_iPageIndex == 0) {
        if (!IsConfigFormBuilt()) {
            return 1;
        }
        SetHWPropInt(u"MaintenanceWarning", SwitchValue(m_ConfigUi.m_chkScnrCfgWarning));
        setNotAsking(NotAskingValue(m_ConfigUi.m_chkFW->isChecked()));
        return 1;
    }
    if (m_iPageIndex == 2) {
        if (!IsHWIPFormBuilt()) {
            return 1;
        }
        const struct {
            const char16_t* pszKey;
            const QCheckBox* pBox;
        } switches[] = {
            {u"HWIP_ACD", m_HWIPUi.m_chkDriverHWIP_ACD},
            {u"HWIP_BDR", m_HWIPUi.m_chkDriverHWIP_BDR},
            {u"HWIP_CropDeskew", m_HWIPUi.m_chkDriverHWIP_CropDeskew},
            {u"HWIP_Despeckle", m_HWIPUi.m_chkDriverHWIP_Despeckle},
            {u"HWIP_IE", m_HWIPUi.m_chkDriverHWIP_IE},
            {u"HWIP_RB", m_HWIPUi.m_chkDriverHWIP_RB},
            {u"HWIP_Rotate", m_HWIPUi.m_chkDriverHWIP_Rotate},
            {u"HWIP_BPD", m_HWIPUi.m_chkDriverHWIP_BPD},
            {u"HWIP_SB", m_HWIPUi.m_chkDriverHWIP_SB},
            {u"HWIP_ColorDropout", m_HWIPUi.m_chkDriverHWIP_ColorDrop},
        };
        for (const auto& entry : switches) {
            SetHWPropInt(entry.pszKey, SwitchValue(entry.pBox));
        }
        return 1;
    }
    // The driver settings page writes its own keys.
    return 1;
}
