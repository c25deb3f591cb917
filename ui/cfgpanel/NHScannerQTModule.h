// NHScannerQTModule: the scanner panel module. In plug-in mode (the constructor without
// arguments, the plug-in's root object) it makes the configuration, document-handling and image
// pages that a Qt host places in its tabs; in property-sheet mode it is one property page
// (0 device settings, 1 driver settings, 2 hardware image processing).
#pragma once

#include <QString>
#include <QTimer>

#include <string>

#include "ui/cfgpanel/NHScannerQTModuleBase.h"
#include "ui_NHScannerQTModuleConfigPanel.h"
#include "ui_NHScannerQTModuleConfigPanelHWIP.h"
#include "ui_NHScannerQTModuleDocPanel.h"
#include "ui_NHScannerQTModuleImagePanel.h"

class NHPanel;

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

public slots:
    void slotOnLinkActivated(const QString& strLink);
    void slotTimerElapsed();

private:
    void AddResourceFonts(bool bShowFailures);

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
