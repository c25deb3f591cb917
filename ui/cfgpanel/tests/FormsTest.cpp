// The five forms as the module sets them up, with a screenshot of each in the build tree.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "PanelTestSupport.h"
#include "Screenshot.h"

namespace cfgpanel_tests {
namespace {

// A probe made without a page index runs in plug-in mode and builds three forms at once, leaving
// the other two unbuilt. PanelApplication comes first because Qt cannot construct a widget before
// its application object exists.
TEST(Forms, PlugInModeBuildsTheThreePagesWithTheirStartingState) {
    PanelApplication();
    ModuleProbe module;
    EXPECT_TRUE(module.IsConfigFormBuilt());
    EXPECT_TRUE(module.IsDocFormBuilt());
    EXPECT_TRUE(module.IsImageFormBuilt());
    EXPECT_FALSE(module.IsHWIPFormBuilt());
    EXPECT_FALSE(module.IsDriversFormBuilt());

    // Hidden in plug-in mode: the total-pages reset, Sleep, Wake and the three firmware widgets.
    for (const char* pszHidden : {"m_btnScnrCfgAdfCtReset", "m_btnScnrCfgSleep", "m_btnScnrCfgWake",
                                  "m_btnUpdateFirmware", "m_chkFW", "m_lblFW"}) {
        // The assertion ends the whole test on an unknown name, so the next line never calls
        // through a null pointer.
        ASSERT_NE(module.Find(pszHidden), nullptr) << pszHidden;
        // isHidden reports a widget's own hidden flag. isVisible would be false for the other
        // widgets too, since the probe itself is not shown here.
        EXPECT_TRUE(module.Find(pszHidden)->isHidden()) << pszHidden;
    }
    EXPECT_EQ(module.Find("m_btnScnrCfgSleep")->toolTip(), QStringLiteral("Set scanner to low power now"));
    auto* pSleep = module.FindAs<QSpinBox>("m_spnScnrCfgPwrSave");
    EXPECT_EQ(pSleep->minimum(), 1);
    EXPECT_EQ(pSleep->maximum(), 60);
    EXPECT_EQ(pSleep->value(), 15);
    EXPECT_EQ(pSleep->suffix(), QStringLiteral(" minute(s)"));
    EXPECT_FALSE(module.Find("m_btnUpdateFirmware")->isEnabled());
    auto* pThreshold = module.FindAs<QSlider>("m_sldrScnrDocPatchCodesThreshold");
    EXPECT_EQ(pThreshold->maximum(), 255);
    EXPECT_EQ(pThreshold->value(), 128);
    EXPECT_EQ(pThreshold->pageStep(), 10);
    auto* pSeparation = module.FindAs<QComboBox>("m_cbxScnrDocSeparationSheetAction");
    // Index 4 below is the last of these five entries. With fewer, itemData would give an empty
    // text and hide the real cause.
    ASSERT_EQ(pSeparation->count(), 5);
    EXPECT_EQ(pSeparation->itemData(4, Qt::ToolTipRole).toString(), QStringLiteral("Stop and exclude"));
    EXPECT_EQ(module.FindAs<QComboBox>("m_cbxSmoothLinesPixelType")->itemText(2),
              QStringLiteral("Black & white"));
    EXPECT_EQ(module.FindAs<QLabel>("m_lblScnrDocSpeed")->buddy()->objectName(),
              QStringLiteral("m_cbxScnrDocSpeed"));

    SaveScreenshot(module.getCfgPanelUI(0)->parentWidget(), QStringLiteral("NHScannerQTModuleConfigPanel"));
    SaveScreenshot(module.getDocPanelUI(0)->parentWidget(), QStringLiteral("NHScannerQTModuleDocPanel"));
    SaveScreenshot(module.getImgPanelUI(0)->parentWidget(), QStringLiteral("NHScannerQTModuleImagePanel"));
}

// The page index picks the single form: 0 the configuration form, 1 the drivers form, 2 the
// hardware image-processing form.
TEST(Forms, PropertyPagesBuildOnlyTheirOwnForm) {
    PanelApplication();
    ModuleProbe device(0);
    EXPECT_TRUE(device.IsConfigFormBuilt());
    EXPECT_FALSE(device.IsDocFormBuilt());
    EXPECT_TRUE(device.Find("m_btnScnrCfgAdfCtReset")->isHidden());
    // Sleep is hidden in plug-in mode but offered on the property page, while the total-pages
    // reset stays hidden in both.
    EXPECT_FALSE(device.Find("m_btnScnrCfgSleep")->isHidden());
    // Accessors of forms that were not built answer null, so a caller has to check before using
    // the result.
    EXPECT_EQ(device.getDocPanelUI(0), nullptr);
    EXPECT_EQ(device.getAdvancedDFDUI(), nullptr);

    ModuleProbe drivers(1);
    EXPECT_TRUE(drivers.IsDriversFormBuilt());
    EXPECT_FALSE(drivers.IsConfigFormBuilt());
    EXPECT_TRUE(drivers.Find("m_chkDriversTWAINFailOpenNotPresent")->isHidden());
    SaveScreenshot(&drivers, QStringLiteral("DriversConfig"));

    ModuleProbe hwip(2);
    EXPECT_TRUE(hwip.IsHWIPFormBuilt());
    // findChildren searches at every depth, so a check box added anywhere in this form changes the
    // count.
    const QList<QCheckBox*> switches = hwip.findChildren<QCheckBox*>();
    ASSERT_EQ(switches.size(), 10);
    // text() returns the raw label: the doubled ampersand is Qt's escape for one shown "&". Combo
    // box items have no mnemonics and need no escape.
    EXPECT_EQ(hwip.FindAs<QCheckBox>("m_chkDriverHWIP_CropDeskew")->text(),
              QStringLiteral("Crop to original && Straighten image"));
    SaveScreenshot(&hwip, QStringLiteral("NHScannerQTModuleConfigPanelHWIP"));
}

} // namespace
} // namespace cfgpanel_tests
