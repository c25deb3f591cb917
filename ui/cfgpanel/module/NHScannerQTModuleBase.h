// CNHScannerQTModuleBase: the generic part under the scanner panel module. It is the widget the
// pages live in and answers the host interfaces in their generic form; it holds the HAL, the
// device identity read from the scanner's driver key, the HWProps.ini location, the Drivers page
// and the queue of pending setting changes, and offers the pages the one path to the scanner
// (SendHALControl, the lock bracket), the privilege tests, the firmware-notice choice, the
// driver-key and HWProps.ini helpers and the settings-binding toolkit.
#pragma once

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "interfaces/KRNHAL.h"
#include "interfaces/OrvModule.h"
#include "platform/comsupp/com_ptr.h"
#include "support/log/LogClient.h"
#include "ui/cfgpanel/module/SettingChange.h"
#include "ui_DriversConfig.h"

class MSXML6StoreSTL;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QTPropSheetConnector;

_COM_SMARTPTR_TYPEDEF(IKRNHAL, IID_IKRNHAL);

// The property-sheet host's notice that a page changed: (user data, 1).
using HWPropChangedCallback = void (*)(void* pUserData, int iChanged);

// The firmware-notice values under "NotAsking": the reader takes only kNotAskingNever as the
// choice not to be asked.
constexpr unsigned int kNotAskingAsk = 0;
constexpr unsigned int kNotAskingNever = 2;

// What the lock bracket did: whether the lock was had, and the results of the operation's own
// control call and of the unlock (meaningful only when locked).
struct LockedControlResult {
    bool bLocked = false;
    HRESULT hrControl = E_FAIL;
    HRESULT hrUnlock = E_FAIL;
};

class CNHScannerQTModuleBase : public QWidget,
                               public IOrvModuleBase,
                               public IOrvModuleScanner,
                               public CLogClient {
    Q_OBJECT
    Q_INTERFACES(IOrvModuleBase IOrvModuleScanner)

public:
    // Plug-in mode.
    CNHScannerQTModuleBase();
    // Property-sheet mode; page index 1 sets up the Drivers page on this widget.
    CNHScannerQTModuleBase(QTPropSheetConnector* pConnector, QWidget* pParent, void* pUserData,
                           int iPageIndex, HWPropChangedCallback pfnChanged);
    ~CNHScannerQTModuleBase() override;

    virtual bool HasAppsSettings() const;
    virtual std::u16string GetFileVersion(const std::u16string& strFilePath);
    virtual BOOL IsElevatedAdmin();
    virtual BOOL IsAdminGroupMember();
    virtual HRESULT SendHALControl(LONG lControlCode, BSTR strXMLIn, BSTR* pstrXMLOut, VARIANT* pvBufIn,
                                   VARIANT* pvBufOut);
    virtual bool getNotAsking() const;
    virtual void setNotAsking(unsigned int uValue);
    virtual void UpdateAppsSettings();
    virtual void PadSpinBoxPrefix(QSpinBox* pFirst, QSpinBox* pSecond);

    // IOrvModuleBase.
    void setGuid(QString& guid) override;
    void setModule_Instance(IDispatch* pHAL) override;
    int getModelCount() override;
    QStringList getModelList() override;
    const QString& getModelName(unsigned int uIndex) override;
    QPixmap* getImage(unsigned int uIndex) const override;
    bool isModuleEnabled() override;
    void notifyChanged() override;

    // IOrvModuleScanner.
    const QString& getDisplayName() override;
    const QString& getStyleSheet() override;
    const QString& getFontFileName() override;
    QString mapText(QString text) override;
    void pokeScanner(QString name) override;
    QWidget* getAdvancedDFDUI() const override;

    // The value setNotAsking stores for the state of the firmware-notice check box.
    static unsigned int NotAskingValue(bool bAskChecked) {
        return bAskChecked ? kNotAskingAsk : kNotAskingNever;
    }

    // The driver key of the device GUID text, and its values (HKLM).
    std::u16string FindDeviceKey();
    std::u16string GetDeviceKeyString(const std::u16string& strName);
    bool SetDeviceKeyString(const std::u16string& strName, const std::u16string& strValue);
    bool GetDeviceKeyDWORD(const std::u16string& strName, DWORD* pdwValue);
    bool SetDeviceKeyDWORD(const std::u16string& strName, DWORD dwValue);

    // HWProps.ini in the HWProps folder.
    std::u16string HWPropsFile() const;
    std::u16string GetHWPropString(const std::u16string& strKey, const std::u16string& strDefault,
                                   const std::u16string& strSection);
    int GetHWPropInt(const std::u16string& strKey, int iDefault, const std::u16string& strSection);
    bool SetHWPropString(const std::u16string& strKey, const std::u16string& strValue,
                         const std::u16string& strSection);
    bool SetHWPropInt(const std::u16string& strKey, int iValue);

    QString GetTavroScanMinderExecutable();
    bool IsTavroScanMinderInstalled();

    // The settings binding: the pending-change queue and its timer.
    void RestartSettingsTimer(int iMilliseconds);
    bool IsPresetFile(const std::u16string& strPath);
    bool IsTrueText(const std::u16string& strValue);
    void SetComboItemTooltips(QComboBox* pCombo);
    void AdjustChildSizes(QWidget* pContainer);

    // The binding toolkit. The four tips: enabled, unsupported, single choice, missing.
    struct BindTips {
        QString strEnabled;
        QString strUnsupported;
        QString strSingleChoice;
        QString strMissing;
    };
    using TextConverter = bool (CNHScannerQTModuleBase::*)(const std::u16string&);
    int BindRange(MSXML6StoreSTL* pStore, const std::u16string& strItem, QWidget* pControl,
                  const QList<QWidget*>& companions, bool bSupported, const BindTips& tips, bool bInteger);
    int BindEnum(MSXML6StoreSTL* pStore, const std::u16string& strItem, const QStringList& choices,
                 QWidget* pControl, const QList<QWidget*>& companions, bool bSupported, const BindTips& tips);
    int BindEnableAction(MSXML6StoreSTL* pStore, const std::u16string& strItem, const QStringList& choices,
                         QWidget* pControl, const QList<QWidget*>& companions, bool bSupported,
                         const BindTips& tips);
    int BindEnumToCheck(MSXML6StoreSTL* pStore, const std::u16string& strItem, TextConverter pfnConverter,
                        QAbstractButton* pButton, const QList<QWidget*>& companions, bool bSupported,
                        const BindTips& tips);

    HRESULT SetItemText(const std::u16string& strXPath, const std::u16string& strText, bool bNotify);
    HRESULT SetItemAttribute(const std::u16string& strXPath, const std::u16string& strName,
                             const std::u16string& strValue, bool bNotify);
    HRESULT ApplyRangeControl(const std::u16string& strItem, QWidget* pControl, int iDelayMs, bool bNotify);
    HRESULT SetEnumMarks(const std::u16string& strItem, const std::map<std::u16string, bool>& marks,
                         bool bNotify);
    HRESULT SetOnOffMarks(const std::u16string& strItem, bool bOn, const std::u16string& strSecondItem,
                          const std::map<std::u16string, bool>& marks, bool bNotify);

    // The lock bracket around an operation that changes the device: LockScanner for this
    // process, the control call with a VT_UI4 value, UnlockScanner; the failures to lock are
    // shown in message boxes.
    LockedControlResult ControlUnderLock(LONG lControlCode, const std::u16string& strXMLIn, ULONG ulValue);

    // The driver-options page (page 1): its fill from HWProps.ini and the profile folder, and its
    // Apply, which writes the page's twelve keys when the page was marked changed; returns 1.
    void LoadDriversPage();
    int ApplyDriversPage();
    // The data source's preset folder: the user's data location, "/Morvaleen/TWAIN/" and the model.
    QString DriversProfileFolder() const;

    // How many times in a row the queue may try again after a failed fetch or send.
    static constexpr int kMaxSettingsRetries = 5;
    static constexpr int kSettingsDelayMs = 500;

signals:
    void moduleSettingsHaveChanged(QObject* pModule);
    void moduleSettingsHaveChangedCapability(QObject* pModule, int iCapability);
    void moduleSetCapability(QObject* pModule, int iCapability, unsigned long ulValue, QString strXPath,
                             QString strText);
    void invokeGlobalHelpTopic(const QString& strTopicFile, const QString& strSubTopic);

public slots:
    void OnSettingsChangedTimer();

    // The driver-options page: each option marks the page changed; the WIA 1.0 emulation asks
    // first.
    void on_m_chkDriversLock_stateChanged(int iState);
    void on_m_cbxDriversProfile_currentIndexChanged(int iIndex);
    void on_m_chkDriversTWAINAutoXfer_stateChanged(int iState);
    void on_m_chkDriversTWAINAutoClose_stateChanged(int iState);
    void on_m_chkDriversTWAINForceUILess_stateChanged(int iState);
    void on_m_chkDriversTWAINProfileOverrides_stateChanged(int iState);
    void on_m_chkDriversTWAINFailOpenNotPresent_stateChanged(int iState);
    void on_m_chkDriversTWAINEndUserCompression_stateChanged(int iState);
    void on_m_chkDriversTWAINRememberCompression_stateChanged(int iState);
    void on_m_chkDriversTWAINUnsupportedErr_stateChanged(int iState);
    void on_m_chkDriversDefaultWIAUI_stateChanged(int iState);
    void on_m_chkDriversWIA1_stateChanged(int iState);

protected:
    // Steps 1-2 of the fetch-edit-send sequence: the supported document, loaded, at its root;
    // S_OK, the HAL's result or E_FAIL for a document that does not load.
    HRESULT FetchSupported(MSXML6StoreSTL& store);
    // Steps 4-5: the document goes out as the current settings; the HAL's result.
    HRESULT SendDocument(MSXML6StoreSTL& store, bool bNotify);
    // Marks the page changed for the property-sheet host.
    void MarkPageChanged();
    // A check box of a page that edits HWProps.ini, and its key in section "TWAIN".
    struct HWPropSwitch {
        QCheckBox* pBox;
        const char16_t* pszKey;
    };
    // Blocks the boxes' signals while the result lives, so that a fill runs none of their slots.
    static std::vector<QSignalBlocker> BlockSwitchSignals(const std::vector<HWPropSwitch>& switches);
    // Holds the HAL's IKRNHAL when the pointer is a new one.
    void AttachHAL(IDispatch* pHAL);
    void ShowCriticalBox(const QString& strText);

    QString m_strModelShortName;
    QString m_strDisplayName;
    QString m_strTabName;
    QString m_strStyleSheet;
    QString m_strFontFileName;
    std::u16string m_strDeviceGuid;
    IKRNHALPtr m_pHAL;
    QTPropSheetConnector* m_pConnector = nullptr;
    QWidget* m_pParentWidget = nullptr;
    void* m_pUserData = nullptr;
    HWPropChangedCallback m_pfnChanged = nullptr;
    std::u16string m_strFriendlyName;
    std::u16string m_strModelKey;
    std::u16string m_strDeviceKeyPath;
    int m_iSavedWIA10Emulation = 0;
    std::u16string m_strHWPropsFolder;
    int m_iPageIndex = -1;
    int m_iChanged = 0;
    int m_iVista = 0;
    Ui::DriversConfig m_DriversUi{};
    QTimer m_SettingsTimer;
    QList<SettingChange> m_PendingChanges;

private:
    void ReadVistaFlag();
    void SetUpDriversPage();
    // The driver-options page's switches, in the order Apply writes them.
    std::vector<HWPropSwitch> DriversSwitches() const;
    void LoadAutoTransferAvailability();
    void LoadDriversProfiles(const std::u16string& strStoredProfile);
    void ScheduleSettingsRetry();
    // Fetches the supported document, selects the path, edits its node and sends the document.
    HRESULT EditNodeAndSend(const std::u16string& strXPath, const std::function<bool(MSXML6StoreSTL&)>& edit,
                            bool bNotify);
    HRESULT ApplyEnumMarks(MSXML6StoreSTL& store, const std::u16string& strItem,
                           const std::map<std::u16string, bool>& marks);

    int m_iSettingsRetries = 0;
};
