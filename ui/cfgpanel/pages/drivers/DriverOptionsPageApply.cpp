// The driver-options page's Apply: the page's eleven switches and the preset go to HWProps.ini,
// and a changed WIA 1.0 emulation asks for the scanner to be power cycled.
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>

#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"
#include "ui/cfgpanel/pages/drivers/DriverOptionsPage.h"

// Writes nothing for a page that was not changed; the changed flag stays set, so each later
// Apply writes again. Write failures keep the controls as they are and are not reported.
int CNHScannerQTModuleBase::ApplyDriversPage() {
    if (m_iPageIndex != 1 || m_iChanged == 0 || m_DriversUi.verticalLayout == nullptr) {
        return 1;
    }
    int iWrittenWIA10Emulation = 0;
    for (const HWPropSwitch& entry : DriversSwitches()) {
        int iValue = entry.pBox->checkState() == Qt::Checked ? 1 : 0;
        if (entry.pBox == m_DriversUi.m_chkDriversWIA1) {
            iValue = iValue != 0 && m_iVista == 1 ? 1 : 0;
            iWrittenWIA10Emulation = iValue;
        }
        SetHWPropInt(entry.pszKey, iValue);
    }
    const QString strProfile = m_DriversUi.m_cbxDriversProfile->currentText();
    std::u16string strStored = strProfile.toStdU16String();
    if (strProfile == DefaultProfileText()) {
        strStored = kDefaultProfile;
    } else if (strProfile == LastUsedProfileText()) {
        strStored = kLastUsedProfile;
    }
    SetHWPropString(u"DriversProfile", strStored, u"TWAIN");
    if (m_iVista == 1 && iWrittenWIA10Emulation != m_iSavedWIA10Emulation) {
        QMessageBox::information(this, tr("Attention!"), tr("Power cycle the scanner and click OK."),
                                 QMessageBox::Ok);
    }
    return 1;
}
