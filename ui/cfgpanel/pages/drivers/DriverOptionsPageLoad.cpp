// The fill of the driver-options page: which TWAIN options the scanner allows, the switches and
// the preset stored in HWProps.ini, and the presets of the data source's profile folder.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "interfaces/SettingsDocumentPaths.h"
#include "platform/core/prefix.h"
#include "platform/shell32/known_folders.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"
#include "ui/cfgpanel/pages/drivers/DriverOptionsPage.h"

std::vector<CNHScannerQTModuleBase::HWPropSwitch> CNHScannerQTModuleBase::DriversSwitches() const {
    return {
        {m_DriversUi.m_chkDriversWIA1, u"EMULATE_WIA_1_0"},
        {m_DriversUi.m_chkDriversDefaultWIAUI, u"DEFAULT_WIA_UI"},
        {m_DriversUi.m_chkDriversTWAINAutoXfer, u"TWAIN_AutoXfer"},
        {m_DriversUi.m_chkDriversTWAINAutoClose, u"TWAIN_AutoClose"},
        {m_DriversUi.m_chkDriversTWAINForceUILess, u"TWAIN_ForceUILess"},
        {m_DriversUi.m_chkDriversTWAINProfileOverrides, u"TWAIN_ProfileOverrides"},
        {m_DriversUi.m_chkDriversTWAINEndUserCompression, u"TWAIN_EndUserCompression"},
        {m_DriversUi.m_chkDriversTWAINRememberCompression, u"TWAIN_RememberCompression"},
        {m_DriversUi.m_chkDriversTWAINFailOpenNotPresent, u"TWAIN_FailOpenNotPresent"},
        {m_DriversUi.m_chkDriversLock, u"DriversSettingsLock"},
        {m_DriversUi.m_chkDriversTWAINUnsupportedErr, u"TWAIN_Seq_Unsupport"},
    };
}

// The application's data location as the desktop services named it on Windows (the user's local
// application data, then the organisation's and the application's names where they are set), in
// the prefix; empty when the user has no such folder.
QString CNHScannerQTModuleBase::DriversProfileFolder() const {
    std::u16string strFolder = platform::KnownFolderPath(CSIDL_LOCAL_APPDATA);
    if (strFolder.empty()) {
        return QString();
    }
    for (const QString& strName :
         {QCoreApplication::organizationName(), QCoreApplication::applicationName()}) {
        if (!strName.isEmpty()) {
            strFolder += u"\\" + strName.toStdU16String();
        }
    }
    strFolder += u"\\Morvaleen\\TWAIN\\" + m_strModelKey;
    return QString::fromStdString(platform::ToHostPath(strFolder));
}

// The fill sets the controls with their signals blocked: a page that is only opened is not
// changed, so its Apply leaves the file as it is (also for users who may change nothing).
void CNHScannerQTModuleBase::LoadDriversPage() {
    if (m_DriversUi.verticalLayout == nullptr) {
        return;
    }
    const std::vector<HWPropSwitch> switches = DriversSwitches();
    const std::vector<QSignalBlocker> blockers = BlockSwitchSignals(switches);
    const QSignalBlocker profileBlocker(m_DriversUi.m_cbxDriversProfile);

    LoadAutoTransferAvailability();
    if (m_iVista == 0) {
        m_DriversUi.m_chkDriversWIA1->hide();
    }
    for (const HWPropSwitch& entry : switches) {
        const int iValue = GetHWPropInt(entry.pszKey, 0, u"TWAIN");
        if (entry.pBox == m_DriversUi.m_chkDriversWIA1) {
            m_iSavedWIA10Emulation = iValue != 0 ? 1 : 0;
        }
        entry.pBox->setChecked(iValue != 0);
    }
    LoadDriversProfiles(GetHWPropString(u"DriversProfile", kLastUsedProfile, u"TWAIN"));
}

// Auto transfer needs a media sensor and no "On" among the scanner's reasons to refuse it;
// without the scanner's document it stays shown but cannot be changed.
void CNHScannerQTModuleBase::LoadAutoTransferAvailability() {
    QCheckBox* pAutoXfer = m_DriversUi.m_chkDriversTWAINAutoXfer;
    bool bAvailable = true;
    bool bEditable = false;
    MSXML6StoreSTL store;
    if (FetchSupported(store) == S_OK) {
        const bool bSensor =
            store.SelectNode(settings_paths::SensorItem(settings_paths::kPaperPresent).c_str());
        const bool bDisabled =
            store.SelectNode((settings_paths::Anywhere(settings_paths::kAutoTransferDisabled) +
                              settings_paths::EnumValue(u"On", u'\''))
                                 .c_str());
        bAvailable = bSensor && !bDisabled;
        bEditable = bAvailable && pAutoXfer->isEnabled();
    }
    pAutoXfer->setVisible(bAvailable);
    pAutoXfer->setEnabled(bAvailable && bEditable);
}

// The two fixed entries, then one per preset file of the profile folder, by name whatever the
// letter case, so that every file system lists them alike.
void CNHScannerQTModuleBase::LoadDriversProfiles(const std::u16string& strStoredProfile) {
    QComboBox* pCombo = m_DriversUi.m_cbxDriversProfile;
    const QString strStored = QString::fromStdU16String(strStoredProfile);
    const QString strFolder = DriversProfileFolder();
    QDir().mkpath(strFolder);

    pCombo->clear();
    pCombo->addItem(DefaultProfileText());
    pCombo->addItem(LastUsedProfileText());
    pCombo->setCurrentIndex(strStoredProfile == kDefaultProfile ? 0 : 1);

    if (strFolder.isEmpty()) {
        return; // never the working folder's files
    }
    QFileInfoList files = QDir(strFolder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int iOrder = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        return iOrder != 0 ? iOrder < 0 : a.fileName() < b.fileName();
    });
    for (const QFileInfo& file : files) {
        const QString strName = file.fileName();
        if (strName.startsWith(QLatin1String("LastUsed")) ||
            !IsPresetFile(platform::ToWindowsPath(file.absoluteFilePath().toStdString()))) {
            continue;
        }
        const int iDot = strName.lastIndexOf(QLatin1Char('.'));
        const QString strText = iDot < 0 ? strName : strName.left(iDot);
        pCombo->addItem(strText);
        if (strText == strStored) {
            pCombo->setCurrentIndex(pCombo->count() - 1);
        }
    }
}
