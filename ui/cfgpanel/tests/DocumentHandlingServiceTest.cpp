// The document-handling page against the real HAL service and a simulated scanner: what the
// page writes reaches the driver's settings, and a page opened afterwards shows it.
#include "PanelServiceFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSlider>

#include <string>

#include "PageDocument.h"
#include "PanelTestSupport.h"
#include "Screenshot.h"
#include "WidgetStateText.h"

namespace cfgpanel_tests {
namespace {

// Drives the page as a user would, with the real HAL service behind it, and follows the values to
// the driver and back. The fixture starts the service and opens a HAL on it; the test changes
// controls on one module, reads the driver's documents, then attaches a second module to the same
// HAL and checks what it shows. A value counts as current only if exactly one node matches it, so
// a missing or doubled node fails too.
bool IsCurrent(const std::u16string& strDocument, const std::u16string& strValueXPath) {
    return CountAt(strDocument, strValueXPath + u"[@IsCurrent='true']") == 1;
}

class DocumentHandlingService : public WithPanelApplication, public PanelServiceFixture {
protected:
    // The service has to be running before a HAL can be opened on it. The first macro is needed
    // because a fatal failure inside StartService would only leave that function, and SetUp would
    // go on.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartService("8&PANEL&0&1"));
        ASSERT_EQ(OpenOwnHAL(), S_OK);
    }
};

TEST_F(DocumentHandlingService, ThePagesWritesReachTheDriverAndShowOnTheNextPage) {
    // It is set up before the first page, so that the check for an empty list at the end covers
    // both modules.
    MessageBoxAnswerer answerer;
    const std::u16string strSeparation = SensorPath(settings_paths::kSeparationSheet);
    {
        // The block destroys this module before the next is made, so the second page can only know
        // the values from the service.
        ModuleProbe module;
        module.setModule_Instance(m_pHAL);
        auto* pDfd = module.FindAs<QCheckBox>("m_chkScnrDocDfd");
        ASSERT_TRUE(pDfd->isEnabled());
        ASSERT_FALSE(pDfd->isChecked());
        EXPECT_FALSE(module.Find("m_sldrScnrDocDfdSens")->isEnabled());

        // The change is written and refreshed at once, which enables the slider used below.
        pDfd->setChecked(true);
        EXPECT_TRUE(module.Find("m_sldrScnrDocDfdSens")->isEnabled()) << "the refresh shows the new state";
        module.FindAs<QComboBox>("m_cbxScnrDocSpeed")->setCurrentIndex(1);
        module.FindAs<QComboBox>("m_cbxScnrDocSeparationSheetAction")->setCurrentIndex(4);
        module.FindAs<QSlider>("m_sldrScnrDocDfdSens")->setValue(1);
        // Runs the handler directly, with no event loop, so the slider's change is settled before
        // the signals are counted.
        module.OnSettingsChangedTimer();
        auto* pSplit = module.FindAs<QDoubleSpinBox>("m_spnScnrDocSplitDocLen");
        // The length is hidden for scanners without it. isHidden is used because isVisible is
        // false for a page that was never shown. setValue does not emit editingFinished, so the
        // test does.
        if (!pSplit->isHidden()) {
            pSplit->setValue(120.5);
            emit pSplit->editingFinished();
        }
        // Check box, two combo boxes, slider and split length make five changes, or four without
        // the length.
        EXPECT_EQ(module.m_iChangedSignals, 5 - (pSplit->isHidden() ? 1 : 0));

        const std::u16string strCurrent = ControlText(m_pHAL, KRNHAL_CC_GET_CURRENT);
        EXPECT_TRUE(IsCurrent(strCurrent,
                              SensorPath(settings_paths::kDoubleFeed) + u"/IsEnabled/Enum/Value[.='On']"));
        EXPECT_TRUE(IsCurrent(strCurrent, AnyChoices(settings_paths::kPaperHandling) + u"[.='Fragile']"));
        EXPECT_TRUE(IsCurrent(strCurrent, strSeparation + u"/IsEnabled/Enum/Value[.='On']"));
        EXPECT_TRUE(IsCurrent(strCurrent, strSeparation + u"/Action/Enum/Value[.='ExcludeStop']"));
        EXPECT_EQ(TextAt(strCurrent, settings_paths::SensorSetting(settings_paths::kDoubleFeed,
                                                                   settings_paths::kSensitivityValue)),
                  u"1");
        if (!pSplit->isHidden()) {
            // The page's 120.5 inches are stored as 120500 thousandths.
            EXPECT_EQ(TextAt(ControlText(m_pHAL, KRNHAL_CC_GET_SUPPORTED),
                             AnySetting(settings_paths::RangeValueOf(settings_paths::kLongDocumentLength))),
                      u"120500");
        }
    }

    ModuleProbe next;
    next.setModule_Instance(m_pHAL);
    EXPECT_EQ(MissingStateWords(next.Find("m_chkScnrDocDfd"), "enabled checked"), "");
    EXPECT_EQ(MissingStateWords(next.Find("m_sldrScnrDocDfdSens"), "enabled value=1"), "");
    EXPECT_EQ(MissingStateWords(next.Find("m_cbxScnrDocSpeed"), "index=1"), "");
    EXPECT_EQ(MissingStateWords(next.Find("m_cbxScnrDocSeparationSheetAction"), "enabled index=4"), "");
    EXPECT_EQ(MissingStateWords(next.Find("m_cbxScnrDocPatchCodesAction"), "disabled index=0"), "");
    EXPECT_EQ(next.Find("m_cbxScnrDocPatchCodesAction")->toolTip(),
              QStringLiteral("Deselect \"File separation\" to enable this option"));
    EXPECT_TRUE(answerer.Boxes().empty());
    SaveScreenshot(next.getDocPanelUI(0)->parentWidget(),
                   QStringLiteral("DocumentHandling_AgainstTheService"));
    SaveScreenshot(next.getImgPanelUI(0)->parentWidget(), QStringLiteral("Image_AgainstTheService"));
}

} // namespace
} // namespace cfgpanel_tests
