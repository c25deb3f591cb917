// CNHScannerQTModuleBase: its construction in both modes, the Drivers page, the HAL attached, and the generic
// answers of the host interfaces.
#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPixmap>

#include "platform/kernel32/os_version.h"
#include "support/utilities/Folders.h"
#include "ui/cfgpanel/module/FormSlots.h"

// Sets up a page widget for either mode and gives both the same base state: the OS flag and a
// single-shot timer wired to OnSettingsChangedTimer. In property-sheet mode, page index 1 also
// builds the Drivers form, whose edits reach the host through MarkPageChanged. setGuid fills the
// device identity in steps that feed one another, and setModule_Instance passes the HAL to
// AttachHAL, which swaps the held reference. The remaining host answers are neutral defaults or
// plain member reads.
CNHScannerQTModuleBase::CNHScannerQTModuleBase() : QWidget(nullptr), CLogClient(u"Base Scanner Driver UI") {
    ReadVistaFlag();
    m_SettingsTimer.setSingleShot(true);
    connect(&m_SettingsTimer, &QTimer::timeout, this, &CNHScannerQTModuleBase::OnSettingsChangedTimer);
}

// The connector, user data and callback are stored as raw pointers and are not deleted here, so
// they must outlive their use by the page. pParent also becomes the Qt parent, which deletes this
// widget along with itself.
CNHScannerQTModuleBase::CNHScannerQTModuleBase(QTPropSheetConnector* pConnector, QWidget* pParent,
                                               void* pUserData, int iPageIndex,
                                               HWPropChangedCallback pfnChanged)
    : QWidget(pParent), CLogClient(u"Base Scanner Driver UI"), m_pConnector(pConnector),
      m_pParentWidget(pParent), m_pUserData(pUserData), m_pfnChanged(pfnChanged), m_iPageIndex(iPageIndex) {
    ReadVistaFlag();
    m_SettingsTimer.setSingleShot(true);
    connect(&m_SettingsTimer, &QTimer::timeout, this, &CNHScannerQTModuleBase::OnSettingsChangedTimer);
    if (m_iPageIndex == 1) {
        SetUpDriversPage();
    }
}

// The queue's entries that still wait are not sent; the HAL pointer goes with its holder.
CNHScannerQTModuleBase::~CNHScannerQTModuleBase() = default;

void CNHScannerQTModuleBase::ReadVistaFlag() {
    OSVERSIONINFOW info{};
    // GetVersionExW fails unless the structure's size is filled in first.
    info.dwOSVersionInfoSize = sizeof(info);
    m_iVista = GetVersionExW(&info) && info.dwMajorVersion >= 6 ? 1 : 0;
}

// The driver settings page: an administrator who is not elevated, or a user who is none, sees
// the options disabled, with the reason as their tool tip.
void CNHScannerQTModuleBase::SetUpDriversPage() {
    // The form must be built first, because the later steps work on the widgets it creates.
    m_DriversUi.setupUi(this);
    ConnectFormSlots(this, this);
    AdjustChildSizes(this);
    // This runs from the constructor, so the virtual privilege tests resolve to this class's
    // versions even when a derived class overrides them.
    if (!IsElevatedAdmin()) {
        const QString strTip =
            IsAdminGroupMember()
                ? QCoreApplication::translate(
                      "NHScannerQTModuleConfigPanel",
                      "This option can only be changed when the scanner properties windows "
                      "are opened from the Windows Control Panel.")
                : QCoreApplication::translate("NHScannerQTModuleConfigPanel",
                                              "You need administrative privileges to change this setting.");
        // The profile box is a combo box and has no HWPropSwitch entry, so it is added by hand.
        // The check boxes come from DriversSwitches, so a switch added there is locked here too.
        QList<QWidget*> options = {m_DriversUi.m_cbxDriversProfile};
        for (const HWPropSwitch& entry : DriversSwitches()) {
            options.append(entry.pBox);
        }
        for (QWidget* pOption : options) {
            pOption->setEnabled(false);
            pOption->setToolTip(strTip);
        }
    }
    // Hidden for elevated users as well; the box still exists and keeps its connections.
    m_DriversUi.m_chkDriversTWAINFailOpenNotPresent->hide();
}

bool CNHScannerQTModuleBase::HasAppsSettings() const {
    return false;
}

void CNHScannerQTModuleBase::UpdateAppsSettings() {}

// Without a callback, as in plug-in mode, nothing happens and m_iChanged stays 0. Otherwise the
// flag is set before the call, so the host's callback already finds the page marked.
void CNHScannerQTModuleBase::MarkPageChanged() {
    if (m_pfnChanged != nullptr) {
        m_iChanged = 1;
        m_pfnChanged(m_pUserData, 1);
    }
}

void CNHScannerQTModuleBase::setGuid(QString& guid) {
    m_strDeviceGuid = guid.toStdU16String();
    // The order matters: the key path comes from the GUID just stored, the two strings are read
    // from that key, and the model string then selects the folder.
    m_strDeviceKeyPath = FindDeviceKey();
    m_strFriendlyName = GetDeviceKeyString(u"FriendlyName");
    m_strModelKey = GetDeviceKeyString(u"HAL_MODEL");
    GetProgramFilesFolder(m_strModelKey.c_str(), m_strHWPropsFolder);
}

void CNHScannerQTModuleBase::AttachHAL(IDispatch* pHAL) {
    // The same pointer again, or null while none is held, changes nothing.
    if (pHAL == static_cast<IDispatch*>(m_pHAL.GetInterfacePtr())) {
        return;
    }
    // This copy keeps the previous HAL referenced until the function returns, so it cannot be
    // destroyed before the new one has been queried and attached.
    IKRNHALPtr pOld = m_pHAL;
    m_pHAL = nullptr;
    if (pHAL != nullptr) {
        IKRNHAL* pNew = nullptr;
        // If the object does not offer IKRNHAL, m_pHAL stays null; the previous HAL is not put
        // back.
        if (SUCCEEDED(pHAL->QueryInterface(IID_IKRNHAL, reinterpret_cast<void**>(&pNew)))) {
            // Attach takes over the reference QueryInterface already added; a plain assignment
            // would add a second one that nobody releases.
            m_pHAL.Attach(pNew);
        }
    }
}

void CNHScannerQTModuleBase::setModule_Instance(IDispatch* pHAL) {
    AttachHAL(pHAL);
}

int CNHScannerQTModuleBase::getModelCount() {
    return 1;
}

// Must agree with getModelCount: one entry, even while the short name is empty.
QStringList CNHScannerQTModuleBase::getModelList() {
    return QStringList{m_strModelShortName};
}

const QString& CNHScannerQTModuleBase::getModelName(unsigned int) {
    return m_strModelShortName;
}

// Each call allocates a new pixmap that this class does not keep, so the caller has to delete it.
// Index 0 and unknown indices get the general scanner picture, never null.
QPixmap* CNHScannerQTModuleBase::getImage(unsigned int uIndex) const {
    switch (uIndex) {
    case 1:
    case 2:
        return new QPixmap(QStringLiteral(":/images/AppIcon2.png"));
    case 3:
        return new QPixmap(QStringLiteral(":/images/ZPConnector.png"));
    case 4:
        return new QPixmap(QStringLiteral(":/images/ZPLogo.png"));
    case 5:
        return new QPixmap(QStringLiteral(":/images/CalibrateScanner.png"));
    case 6:
        return new QPixmap(QStringLiteral(":/images/CleanScanner.png"));
    default:
        return new QPixmap(QStringLiteral(":/images/Scanner.png"));
    }
}

bool CNHScannerQTModuleBase::isModuleEnabled() {
    return true;
}

void CNHScannerQTModuleBase::notifyChanged() {}

const QString& CNHScannerQTModuleBase::getDisplayName() {
    return m_strDisplayName;
}

const QString& CNHScannerQTModuleBase::getStyleSheet() {
    return m_strStyleSheet;
}

const QString& CNHScannerQTModuleBase::getFontFileName() {
    return m_strFontFileName;
}

QString CNHScannerQTModuleBase::mapText(QString text) {
    return text;
}

void CNHScannerQTModuleBase::pokeScanner(QString) {}

// Null means there is no such widget, so callers must test the result.
QWidget* CNHScannerQTModuleBase::getAdvancedDFDUI() const {
    return nullptr;
}
