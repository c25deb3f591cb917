// NHScannerQTModule: its construction in both modes, the resource fonts, the controls and values the pages
// start with, and the pages and tab names it gives the host.
#include "ui/cfgpanel/pages/NHScannerQTModule.h"
#include "ui/cfgpanel/propsheet/HWPropPageManager.h"

#include <QDir>
#include <QFontDatabase>
#include <QMessageBox>

#include "interfaces/SettingsDocumentPaths.h"
#include "platform/advapi32/user_names.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/utilities/TextRoutines.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "ui/cfgpanel/module/FormSlots.h"
#include "ui/cfgpanel/propsheet/NHPanel.h"
#include "ui/cfgpanel/propsheet/QtMessagePump.h"

namespace {

// A name as the thread's 8-bit code page keeps it.
QString ThroughCodePage(const WCHAR* pszName) {
    BSTR bstrName = AnsiToBSTR(WideToAnsi(pszName).c_str());
    // The QString copies the characters, so the BSTR can be freed right after it. A null BSTR
    // gives an empty name, and SysFreeString accepts null, so both outcomes leave by the same
    // path.
    const QString strName = bstrName != nullptr ? QString::fromUtf16(bstrName) : QString();
    SysFreeString(bstrName);
    return strName;
}

} // namespace

// Plug-in mode: builds the configuration, document and image forms, each on a panel of its own.
// The hardware image-processing form is not set up here, so its pointers stay null from the
// member's {} initializer and IsHWIPFormBuilt() answers false; setModule_Instance relies on such
// tests to skip a page.
NHScannerQTModule::NHScannerQTModule() {
    // The host owns the application; the translators go into it before the forms are set up.
    CHWPropPageManager::Instance().LoadTranslators();
    AdoptFeatureName(u"Scanner Driver UI");
    m_MaintenanceTimer.setObjectName(QStringLiteral("m_tmrMaintenance"));
    CQtMessagePump::Acquire();
    // The panels are children of the module, so Qt deletes them along with it and the destructor
    // need not.
    auto* pConfigPanel = new NHPanel(this);
    auto* pDocPanel = new NHPanel(this);
    auto* pImagePanel = new NHPanel(this);
    m_ConfigUi.setupUi(pConfigPanel);
    m_DocUi.setupUi(pDocPanel);
    m_ImageUi.setupUi(pImagePanel);
    for (NHPanel* pPanel : {pConfigPanel, pDocPanel, pImagePanel}) {
        ConnectFormSlots(this, pPanel);
    }
    InitVars();
    m_ConfigUi.m_btnScnrCfgSleep->setToolTip(tr("Set scanner to low power now"));
    m_ConfigUi.m_btnScnrCfgWake->setToolTip(tr("Wake scanner from low power now"));
    for (QComboBox* pCombo :
         {m_DocUi.m_cbxScnrDocSpeed, m_DocUi.m_cbxScnrDocPatchCodesAction,
          m_DocUi.m_cbxScnrDocSearchDirectionVertHoriz, m_DocUi.m_cbxScnrDocSearchDirectionFwdBack,
          m_DocUi.m_cbxScnrDocControlSheetAction, m_DocUi.m_cbxScnrDocSeparationSheetAction}) {
        SetComboItemTooltips(pCombo);
    }
    AddResourceFonts(false);
    m_ConfigUi.m_btnScnrCfgAdfCtReset->hide();
    m_ConfigUi.m_btnScnrCfgSleep->hide();
    m_ConfigUi.m_btnScnrCfgWake->hide();
    connect(m_DocUi.m_lnkScnrDocHelp, &QLabel::linkActivated, this, &NHScannerQTModule::slotOnLinkActivated);
    connect(m_ImageUi.m_lnkScnrImgHelp, &QLabel::linkActivated, this,
            &NHScannerQTModule::slotOnLinkActivated);
    // GetScannerInfo goes on filling these three widgets, so they must exist in the form although
    // they are hidden here.
    m_ConfigUi.m_btnUpdateFirmware->hide();
    m_ConfigUi.m_chkFW->hide();
    m_ConfigUi.m_lblFW->hide();
    // Reminders start disabled and pokeScanner enables them once it is called with this scanner's
    // name. The property-sheet constructor sets both flags the other way round.
    m_bApplyAtOnce = true;
    m_bRemindersEnabled = false;
}

// Property-sheet mode: the module itself is the page and the index picks its form. 0 sets up the
// configuration form and 2 the hardware image-processing form; another index, such as 1, sets up
// no form here but still gets its names, fonts and start values from InitVars.
NHScannerQTModule::NHScannerQTModule(QTPropSheetConnector* pConnector, QWidget* pParent, void* pUserData,
                                     int iPageIndex, HWPropChangedCallback pfnChanged)
    : CNHScannerQTModuleBase(pConnector, pParent, pUserData, iPageIndex, pfnChanged) {
    AdoptFeatureName(u"Scanner Driver UI");
    m_MaintenanceTimer.setObjectName(QStringLiteral("m_tmrMaintenance"));
    CQtMessagePump::Acquire();
    m_bApplyAtOnce = false;
    m_bRemindersEnabled = true;
    if (iPageIndex == 0) {
        m_ConfigUi.setupUi(this);
        ConnectFormSlots(this, this);
        m_ConfigUi.m_btnScnrCfgAdfCtReset->hide();
        AdjustChildSizes(this);
        m_ConfigUi.m_btnScnrCfgSleep->setToolTip(tr("Set scanner to low power now"));
        m_ConfigUi.m_btnScnrCfgWake->setToolTip(tr("Wake scanner from low power now"));
    } else if (iPageIndex == 2) {
        m_HWIPUi.setupUi(this);
        ConnectFormSlots(this, this);
        AdjustChildSizes(this);
    }
    InitVars();
}

NHScannerQTModule::~NHScannerQTModule() {
    // The box is held by a QPointer, which turns null when the box is deleted elsewhere, so this
    // cannot delete it twice.
    delete m_pReminderBox;
    // Balances the one Acquire that each constructor makes.
    CQtMessagePump::Release();
}

void NHScannerQTModule::notifyChanged() const {}

void NHScannerQTModule::UpdateAppsSettings() {}

// Both constructors call this before a HAL is attached, so the ruler units and roller thresholds
// are only start values, until UpdateUnits and GetScannerInfo read the real ones.
void NHScannerQTModule::InitVars() {
    CTracedCall trace(*this, u"NHScannerQTModule::InitVars");
    m_strModelShortName = QStringLiteral("QL8872");
    // In a Qt tab label the ampersand marks the next letter as the keyboard mnemonic: "&QL8872"
    // shows as QL8872 with Q as its key.
    m_strTabName = QStringLiteral("&") + m_strModelShortName;
    // pokeScanner compares the name it is given with this text exactly, case included.
    m_strDisplayName = QStringLiteral("Tavro Quillmar 8872");
    m_strDeviceGuid.clear();
    m_strStyleSheet = QStringLiteral(
        "{border-bottom: 2px solid #E67600; "
        "background-color: qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #EF7D2D,stop:1 #F8B029); "
        "background-image: url(:/images/ZPConnector.png); background-repeat: no-repeat; "
        "background-position: top left;}");
    AddResourceFonts(true);
    m_strFontFileName = QStringLiteral("DejaVuSans-Bold.ttf");
    m_RulerUnits = RulerInches;
    m_iCleanRollersThreshold = 0;
    m_iReplaceRollersThreshold = 0;

    // Room for the 256 characters of the longest user name and the terminator, which the length
    // passed in counts too.
    WCHAR userName[257] = {};
    DWORD dwUserLength = 257;
    m_strUserName =
        GetUserNameW(userName, &dwUserLength) ? ThroughCodePage(userName) : QStringLiteral("USER");
    // A NetBIOS computer name has at most 15 characters; the sixteenth place is for the
    // terminator.
    WCHAR computerName[16] = {};
    DWORD dwComputerLength = 16;
    m_strComputerName = GetComputerNameW(computerName, &dwComputerLength) ? ThroughCodePage(computerName)
                                                                          : QStringLiteral("MYCOMPUTER");
}

// The brand font of the resources: InitVars tells the user of a font that fails, the plug-in
// constructor's second pass only logs it.
void NHScannerQTModule::AddResourceFonts(bool bShowFailures) {
    const QDir fonts(QStringLiteral(":/fonts"));
    // entryList returns bare file names, so filePath has to put the directory back in front of
    // each.
    for (const QString& strFile : fonts.entryList(QStringList{QStringLiteral("*")}, QDir::Files)) {
        // Qt returns -1 for a font it cannot load. One bad file does not stop the loop; the others
        // are still added.
        if (QFontDatabase::addApplicationFont(fonts.filePath(strFile)) != -1) {
            continue;
        }
        if (bShowFailures) {
            QMessageBox::warning(this, tr("Error In Driver UI Module"),
                                 tr("Unable to load font \"%1\" from the resources").arg(strFile),
                                 QMessageBox::Ok);
        } else {
            KRN_LOG_WARN(*this, u"Unable to load font \"%s\"", strFile.toStdU16String().c_str());
        }
    }
}

void NHScannerQTModule::InitControls() {
    if (HasAppsSettings()) {
        UpdateAppsSettings();
    }
    if (IsDriversFormBuilt()) {
        LoadDriversPage();
    }
}

// The HAL is attached first because GetScannerInfo gives up without one. After that each form that
// exists is filled: configuration and document forms in plug-in mode, at most one form on a
// property page.
void NHScannerQTModule::setModule_Instance(IDispatch* pHAL) {
    AttachHAL(pHAL);
    if (IsConfigFormBuilt()) {
        UpdateConfigSettings();
        GetScannerInfo();
        // The module may be handed a HAL more than once; the tick must still run once a second.
        connect(&m_MaintenanceTimer, SIGNAL(timeout()), this, SLOT(slotTimerElapsed()), Qt::UniqueConnection);
        // Starting a timer that already runs restarts its interval, so a repeated call does no
        // more than delay the next tick.
        m_MaintenanceTimer.start(1000);
    }
    if (IsDocFormBuilt()) {
        UpdateDocSettings();
        // The image page needs no test of its own: the plug-in constructor builds it together with
        // the document page.
        UpdateImgSettings();
    }
    if (IsHWIPFormBuilt()) {
        UpdateHWIPSettings();
    }
}

void NHScannerQTModule::notifyChanged() {
    GetScannerInfo();
    UpdateConfigSettings();
    if (m_pConnector == nullptr) {
        // The units come before the two fills, so that lengths converted with m_RulerUnits during
        // them use the new units.
        UpdateUnits();
        UpdateDocSettings();
        UpdateImgSettings();
    }
}

// Names of other scanners are ignored. For this one a tick runs at once instead of waiting for the
// timer, and the reminder flag is set after it, so that tick still sees the flag's former value.
void NHScannerQTModule::pokeScanner(QString name) {
    if (name != m_strDisplayName) {
        return;
    }
    slotTimerElapsed();
    m_bRemindersEnabled = true;
}

// Null in property-sheet mode, where the document form is not set up.
QWidget* NHScannerQTModule::getAdvancedDFDUI() const {
    return m_DocUi.m_sldrScnrDocDfdSens;
}

QWidget* NHScannerQTModule::getDocPanelUI(unsigned int uIndex) const {
    // Index 0 is the one page of this kind; it too gives null while the form is not built.
    return uIndex == 0 ? m_DocUi.layoutWidget : nullptr;
}

const QString& NHScannerQTModule::getDocPanelTabName(unsigned int) const {
    // The reference is to a member, so it is valid as long as the module lives and follows later
    // changes of the name.
    return m_strTabName;
}

QWidget* NHScannerQTModule::getImgPanelUI(unsigned int uIndex) const {
    return uIndex == 0 ? m_ImageUi.layoutWidget : nullptr;
}

const QString& NHScannerQTModule::getImgPanelTabName(unsigned int) const {
    return m_strTabName;
}

QWidget* NHScannerQTModule::getCfgPanelUI(unsigned int uIndex) const {
    return uIndex == 0 ? m_ConfigUi.layoutWidget : nullptr;
}

const QString& NHScannerQTModule::getCfgPanelTabName(unsigned int) const {
    return m_strTabName;
}

void NHScannerQTModule::UpdateConfigSettings() {
    if (!IsConfigFormBuilt()) {
        return;
    }
    // Exactly 1 checks the box; a stored 0 or 2 leaves it unchecked.
    const bool bWarning = GetHWPropInt(u"MaintenanceWarning", 1, u"TWAIN") == 1;
    // Without the block, setChecked would run the box's toggled slot as if the user had clicked.
    // The earlier block state is put back, not simply false, in case a caller had already blocked
    // the signals.
    const bool bBlocked = m_ConfigUi.m_chkScnrCfgWarning->blockSignals(true);
    m_ConfigUi.m_chkScnrCfgWarning->setChecked(bWarning);
    m_ConfigUi.m_chkScnrCfgWarning->blockSignals(bBlocked);
}

// Reads the current units from the supported document. When the fetch returns anything but S_OK,
// the path has no text or the name is not one of the four below, the ruler keeps the units it had.
void NHScannerQTModule::UpdateUnits() {
    MSXML6StoreSTL store;
    std::u16string strUnits;
    if (FetchSupported(store) != S_OK ||
        !store.GetTextAt(
            settings_paths::Anywhere(settings_paths::CurrentOf(settings_paths::kUiUnits)).c_str(),
            strUnits)) {
        return;
    }
    if (strUnits == u"TWUN_INCHES") {
        m_RulerUnits = RulerInches;
    } else if (strUnits == u"TWUN_MILLIMETERS") {
        m_RulerUnits = RulerMillimeters;
    } else if (strUnits == u"TWUN_CENTIMETERS") {
        m_RulerUnits = RulerCentimeters;
    } else if (strUnits == u"TWUN_PIXELS") {
        m_RulerUnits = RulerPixels;
    }
}

void NHScannerQTModule::slotOnLinkActivated(const QString& strLink) {
    CTracedCall trace(*this, u"NHScannerQTModule::slotOnLinkActivated", TraceDetail::Always, ReturnsNothing(),
                      u"link = %s", strLink.toStdU16String().c_str());
    if (strLink == QLatin1String("panel_doc_scnr_help")) {
        // Both links open the same help page; the second argument tells the two panels apart.
        emit invokeGlobalHelpTopic(QStringLiteral("Scanner_Help_CSH.htm"),
                                   QStringLiteral("docset_scanner_panel"));
    } else if (strLink == QLatin1String("panel_img_scnr_help")) {
        emit invokeGlobalHelpTopic(QStringLiteral("Scanner_Help_CSH.htm"),
                                   QStringLiteral("imageen_scanner_panel"));
    } else {
        KRN_LOG_WARN(*this, u"There is no handler implemented for the link \"%s\"",
                     strLink.toStdU16String().c_str());
    }
}
