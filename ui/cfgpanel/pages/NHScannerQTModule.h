// NHScannerQTModule: the scanner panel module. In plug-in mode (the constructor without
// arguments, the plug-in's root object) it makes the configuration, document-handling and image
// pages that a Qt host places in its tabs; in property-sheet mode it is one property page
// (0 device settings, 1 driver settings, 2 hardware image processing).
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>

#include <string>
#include <vector>

#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"
#include "ui_NHScannerQTModuleConfigPanel.h"
#include "ui_NHScannerQTModuleConfigPanelHWIP.h"
#include "ui_NHScannerQTModuleDocPanel.h"
#include "ui_NHScannerQTModuleImagePanel.h"

class MSXML6StoreSTL;
class NHPanel;
class QMessageBox;
class QPushButton;
class QSpinBox;

enum RulerUnits : int {
    RulerInches = 0,
    RulerCentimeters = 1,
    RulerMillimeters = 2,
    RulerPixels = 3,
};

class NHScannerQTModule : public CNHScannerQTModuleBase,
                          public IOrvModuleDocPanel,
                          public IOrvModuleImgPanel,
                          public IOrvModuleCfgPanel {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IID_IOrvModuleBase FILE "cfgpanel.json")
    Q_INTERFACES(IOrvModuleBase IOrvModuleScanner IOrvModuleDocPanel IOrvModuleImgPanel IOrvModuleCfgPanel)

public:
    NHScannerQTModule();
    NHScannerQTModule(QTPropSheetConnector* pConnector, QWidget* pParent, void* pUserData, int iPageIndex,
                      HWPropChangedCallback pfnChanged);
    ~NHScannerQTModule() override;

    virtual void notifyChanged() const;

    // IOrvModuleBase and IOrvModuleScanner, where the module answers for itself.
    void setModule_Instance(IDispatch* pHAL) override;
    void notifyChanged() override;
    void pokeScanner(QString name) override;
    QWidget* getAdvancedDFDUI() const override;

    QWidget* getDocPanelUI(unsigned int uIndex) const override;
    const QString& getDocPanelTabName(unsigned int uIndex) const override;
    QWidget* getImgPanelUI(unsigned int uIndex) const override;
    const QString& getImgPanelTabName(unsigned int uIndex) const override;
    QWidget* getCfgPanelUI(unsigned int uIndex) const override;
    const QString& getCfgPanelTabName(unsigned int uIndex) const override;

    void UpdateAppsSettings() override;

    void InitVars();
    void InitControls();
    void UpdateConfigSettings();
    void UpdateUnits();

    // The pages' fills and the maintenance reminder.
    bool GetScannerInfo();
    void UpdateDocSettings();
    void UpdateImgSettings();
    void UpdateHWIPSettings();

    // Lengths between thousandths of an inch and the ruler's units.
    double fromMils(ULONG ulMils, RulerUnits units) const;
    ULONG toMils(double dValue, RulerUnits units) const;
    QString toString(RulerUnits units) const;

    RulerUnits CurrentRulerUnits() const { return m_RulerUnits; }
    bool IsConfigFormBuilt() const { return m_ConfigUi.layoutWidget != nullptr; }
    bool IsDocFormBuilt() const { return m_DocUi.layoutWidget != nullptr; }
    bool IsImageFormBuilt() const { return m_ImageUi.layoutWidget != nullptr; }
    bool IsHWIPFormBuilt() const { return m_HWIPUi.layoutWidget != nullptr; }
    bool IsDriversFormBuilt() const { return m_DriversUi.verticalLayout != nullptr; }

    // Property-sheet mode: the page's index, and the host's Apply, which writes what the page
    // holds while it is marked changed; always 1.
    int PageIndex() const { return m_iPageIndex; }
    int ApplyChanges();

public slots:
    void slotOnLinkActivated(const QString& strLink);
    void slotTimerElapsed();

    // The document-handling and image pages: what blocks an option, and the slots that write
    // the pages' settings.
public:
    QString KeenixDependenceToTooltip(std::u16string name, std::u16string reason);

protected slots:
    void on_m_chkScnrDocDfd_toggled(bool bChecked);
    void on_m_chkScnrDocDetectDogEar_toggled(bool bChecked);
    void on_m_chkScnrDocFeedSpeedControl_toggled(bool bChecked);
    void on_m_chkScnrDocSplitLongImage_toggled(bool bChecked = false);
    void on_m_chkWhiteFromPaper_toggled(bool bChecked = false);
    void on_m_cbxScnrDocControlSheetAction_currentIndexChanged(int iIndex);
    void on_m_cbxScnrDocSeparationSheetAction_currentIndexChanged(int iIndex);
    void on_m_cbxScnrDocPatchCodesAction_currentIndexChanged(int iIndex);
    void on_m_cbxScnrDocSpeed_currentIndexChanged(int iIndex);
    void on_m_cbxScnrDocSearchDirectionVertHoriz_currentIndexChanged(int iIndex);
    void on_m_cbxScnrDocSearchDirectionFwdBack_currentIndexChanged(int iIndex);
    void on_m_spnScnrDocDetectDogEarLen_editingFinished();
    void on_m_spnScnrDocSplitDocLen_editingFinished();
    void on_m_sldrScnrDocDfdSens_sliderReleased();
    void on_m_sldrScnrDocDfdSens_valueChanged(int iValue);
    void on_m_sldrScnrDocPatchCodesThreshold_sliderReleased();
    void on_m_sldrScnrDocPatchCodesThreshold_valueChanged(int iValue);
    void on_m_sldrASBrightness_sliderReleased();
    void on_m_sldrASBrightness_valueChanged(int iValue);
    void on_m_chkAutoBrightness_toggled(bool bChecked = false);
    void on_m_chkSmoothLines_toggled(bool bChecked);
    void on_m_cbxSmoothLinesPixelType_currentIndexChanged(int iIndex);
    void on_m_cbxSmoothLinesPattern_currentIndexChanged(int iIndex);
    void on_m_cbxScnrImgImageEmphasis_currentIndexChanged(int iIndex);

    // The hardware image-processing page (page 2): each switch marks the page changed; Apply
    // writes the ten switches when the page was marked changed and returns 1.
public:
    int ApplyHWIPPage();

protected slots:
    void on_m_chkDriverHWIP_ACD_stateChanged(int iState);
    void on_m_chkDriverHWIP_BDR_stateChanged(int iState);
    void on_m_chkDriverHWIP_ColorDrop_stateChanged(int iState);
    void on_m_chkDriverHWIP_CropDeskew_stateChanged(int iState);
    void on_m_chkDriverHWIP_Despeckle_stateChanged(int iState);
    void on_m_chkDriverHWIP_IE_stateChanged(int iState);
    void on_m_chkDriverHWIP_RB_stateChanged(int iState);
    void on_m_chkDriverHWIP_Rotate_stateChanged(int iState);
    void on_m_chkDriverHWIP_BPD_stateChanged(int iState);
    void on_m_chkDriverHWIP_SB_stateChanged(int iState);

private:
    // The page's switches and their keys, in the order Apply writes them.
    std::vector<HWPropSwitch> HWIPSwitches() const;

    // The configuration page: counters, power time-outs, sleep and wake, the maintenance
    // reminder, the firmware updater and the Scan Minder.
public:
    // Counter reset and the power-state change, both between LockScanner and UnlockScanner.
    void ResetButton(const std::u16string& strCounterName, ULONG ulValue);
    void Lamp(bool bOn);
    // Deletes the module now or, while one of its slots waits for a program it started, as soon
    // as that wait is over; meanwhile the module leaves its parent, so deleting the parent does
    // not take it along. A deleteLater() that comes during such a wait is held back the same way.
    void DeleteWhenIdle();
    bool IsInPumpedWait() const { return m_iPumpedWaits > 0; }

public slots:
    void on_m_btnScnrCfgAdfCtReset_clicked(bool bChecked = false);
    void on_m_btnScnrCfgRollerCleanCtReset_clicked(bool bChecked = false);
    void on_m_btnScnrCfgRollerReplaceCtReset_clicked(bool bChecked = false);
    void on_m_btnScnrCfgTimeoutSet_clicked(bool bChecked = false);
    void on_m_btnScnrCfgOffTimeoutSet_clicked(bool bChecked = false);
    void on_m_btnScnrCfgTimeoutReset_clicked(bool bChecked = false);
    void on_m_btnScnrCfgOffTimeoutReset_clicked(bool bChecked = false);
    void on_m_btnScnrCfgSleep_clicked(bool bChecked = false);
    void on_m_btnScnrCfgWake_clicked(bool bChecked = false);
    void on_m_chkScnrCfgWarning_toggled(bool bChecked);
    void on_m_chkFW_stateChanged(int iState);
    void on_m_btnUpdateFirmware_clicked(bool bChecked = false);
    void on_m_btnScnrCfgLaunchScanMinder_clicked();

protected:
    bool event(QEvent* pEvent) override;

    // One per process: at most one reminder is shown in a process; one firmware updater runs.
    static bool s_bReminderPending;
    static bool s_bFirmwareUpdateRunning;

private:
    // A power time-out row of the page: its spin box, its buttons and the item it edits.
    struct TimeoutRow {
        QSpinBox* pSpin;
        QPushButton* pSet;
        QPushButton* pReset;
        const char16_t* pszSetPath;
        const char16_t* pszResetPath;
        bool bBusyAsInformativeText;
    };
    TimeoutRow SleepRow() const;
    TimeoutRow OffRow() const;
    HRESULT FetchCurrentAt(MSXML6StoreSTL& store, const char16_t* pszPath, bool* pbFound);
    void SetTimeout(const TimeoutRow& row);
    void ResetTimeout(const TimeoutRow& row, void (NHScannerQTModule::*pfnSet)(bool));
    void ShowTimeoutBusyBox(bool bAsInformativeText);
    void FillTimeouts(MSXML6StoreSTL& info, MSXML6StoreSTL& supported);
    void FillFirmwareButton(const std::u16string& strRunning, const std::u16string& strDriver);
    void FillRights();
    void FillScanMinderButton();
    void ShowReminder(const QString& strTitle, const QString& strText);
    void ReportSettingsChanged();
    // IKRNHAL Control called directly, as the page's information and time-out calls are, with
    // two empty VARIANTs; the HAL's HRESULT, a failure unchanged.
    HRESULT CallHAL(LONG lControlCode, BSTR strXMLIn, BSTR* pstrXMLOut);
    // Holds back the module's deletion while a slot waits for a program it started, up to the
    // slot's last step.
    class PumpedWaitScope {
    public:
        explicit PumpedWaitScope(NHScannerQTModule& module);
        ~PumpedWaitScope();
        PumpedWaitScope(const PumpedWaitScope&) = delete;
        PumpedWaitScope& operator=(const PumpedWaitScope&) = delete;

    private:
        NHScannerQTModule& m_Module;
    };

    int m_iPumpedWaits = 0;
    bool m_bDeletePending = false;
    QPointer<QMessageBox> m_pReminderBox;

private:
    void AddResourceFonts(bool bShowFailures);

    // The document-handling and image pages' writers. One IsCurrent mark of a write.
    struct CurrentMark {
        std::u16string strXPath;
        bool bCurrent;
    };
    // Fetches the supported document into the store, sets each mark on its path's first match
    // and sends the document; the HAL's result, E_FAIL when a mark found nothing.
    HRESULT MarkAndSend(MSXML6StoreSTL& store, const std::vector<CurrentMark>& marks, bool bNotify);
    // The same for a row with no more to do than its signal.
    void SendMarks(const std::vector<CurrentMark>& marks);
    // The same, for a row whose refresh of the document page follows its signal.
    void MarkSendAndRefresh(const std::vector<CurrentMark>& marks);
    // A sensor's state marks, and its action marks when the index names an action.
    void WriteSensorAction(const std::u16string& strType, int iIndex,
                           const std::vector<std::u16string>& actions, bool bRefresh);
    void WriteLength(const std::u16string& strXPath, double dValue);
    // Queues the slider position times the range's Step, inside its limits; bSkipUnchanged
    // queues nothing when that is already the stored value.
    void QueueSliderWrite(const std::u16string& strXPath, int iPosition, bool bSkipUnchanged);
    // Marks one value of an image-quality enumeration on every stream and sends the document.
    HRESULT SelectImageQualityValue(const std::u16string& strGroupXPath, const std::u16string& strValue);

    Ui::NHScannerQTModuleDocPanel m_DocUi{};
    Ui::NHScannerQTModuleConfigPanel m_ConfigUi{};
    Ui::NHScannerQTModuleImagePanel m_ImageUi{};
    Ui::NHScannerQTModuleConfigPanelHWIP m_HWIPUi{};
    QString m_strUserName;
    QString m_strComputerName;
    QTimer m_MaintenanceTimer{this};
    RulerUnits m_RulerUnits = RulerInches;
    bool m_bApplyAtOnce = false;
    bool m_bRemindersEnabled = false;
    int m_iCleanRollersThreshold = 0;
    int m_iReplaceRollersThreshold = 0;
};
