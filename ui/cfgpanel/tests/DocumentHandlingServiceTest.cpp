// The document-handling page against the real HAL service and a simulated scanner: what the
// page writes reaches the driver's settings, and a page opened afterwards shows it.
#include <gtest/gtest.h>

#include <unistd.h>

// The platform's remoting headers first: Qt's keyword macros would rewrite them.
#include "interfaces/KRNHAL.h"
#include "interfaces/KRNHALRemote.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/text/unicode.h"
#include "testing/FreshPrefix.h"
#include "testing/HalServiceInstall.h"
#include "testing/HalServiceRun.h"
#include "testing/ScanLLDModule.h"
#include "testing/sim/SimulatorProcess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSlider>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "PageDocument.h"
#include "PanelTestSupport.h"
#include "Screenshot.h"
#include "WidgetStateText.h"

namespace cfgpanel_tests {
namespace {

constexpr char16_t kServiceName[] = u"ZH_0000_0";
// Real time the service may take to stop.

std::u16string ControlText(IKRNHAL* pHAL, LONG lCode, HRESULT* phr = nullptr) {
    VARIANT vIn{};
    VARIANT vOut{};
    BSTR strOut = nullptr;
    const HRESULT hr = pHAL->Control(lCode, nullptr, &strOut, &vIn, &vOut);
    if (phr != nullptr) {
        *phr = hr;
    }
    std::u16string strText(strOut == nullptr ? u"" : strOut, SysStringLen(strOut));
    SysFreeString(strOut);
    return strText;
}

bool IsCurrent(const std::u16string& strDocument, const std::u16string& strValueXPath) {
    return CountAt(strDocument, strValueXPath + u"[@IsCurrent='true']") == 1;
}

class DocumentHandlingService : public ::testing::Test, protected WithPanelApplication {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_scanlld::Install(KRN_SCANLLD_MODULE)) << "scanlld.dll is not built";
        m_pSimulator = std::make_unique<test_simulator::Simulator>(
            KRN_SCANNERSIM, std::vector<std::string>{"--pid", "01B3", "--instance", "8&PANEL&0&1",
                                                     "--installer", KRN_INSTALLER, "--driver-key", "0000"});
        const std::optional<std::string> ready = m_pSimulator->ReadyLine();
        ASSERT_TRUE(ready.has_value()) << "the simulator did not come up";
        test_halsvc::Installation installation;
        installation.devicePath = *ready;
        test_halsvc::SwitchOffButtonPolling();
        ASSERT_EQ(test_halsvc::Install(installation), 0);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        m_bApartment = true;
        ASSERT_TRUE(krn_interfaces::RegisterKRNHALRemoting());
        ASSERT_EQ(CoCreateInstance(kKRNHALServiceClasses[0], nullptr, CLSCTX_LOCAL_SERVER, IID_IKRNHAL,
                                   reinterpret_cast<void**>(&m_pHAL)),
                  S_OK);
        HRESULT hr = E_FAIL;
        ControlText(m_pHAL, KRNHAL_CC_OPEN, &hr);
        ASSERT_EQ(hr, S_OK);
    }

    void TearDown() override {
        if (m_pHAL != nullptr) {
            ControlText(m_pHAL, KRNHAL_CC_CLOSE);
            m_pHAL->Release();
        }
        if (m_bApartment) {
            CoUninitialize();
        }
        EXPECT_TRUE(test_halsvc::StopService(kServiceName));
        m_pSimulator.reset();
    }

    platform_tests::FreshPrefix m_Prefix;
    std::unique_ptr<test_simulator::Simulator> m_pSimulator;
    bool m_bApartment = false;
    IKRNHAL* m_pHAL = nullptr;
};

TEST_F(DocumentHandlingService, ThePagesWritesReachTheDriverAndShowOnTheNextPage) {
    MessageBoxAnswerer answerer;
    const std::u16string strSeparation = SensorPath(u"SeparationSheet");
    {
        ModuleProbe module;
        module.setModule_Instance(m_pHAL);
        auto* pDfd = module.FindAs<QCheckBox>("m_chkScnrDocDfd");
        ASSERT_TRUE(pDfd->isEnabled());
        ASSERT_FALSE(pDfd->isChecked());
        EXPECT_FALSE(module.Find("m_sldrScnrDocDfdSens")->isEnabled());

        pDfd->setChecked(true);
        EXPECT_TRUE(module.Find("m_sldrScnrDocDfdSens")->isEnabled()) << "the refresh shows the new state";
        module.FindAs<QComboBox>("m_cbxScnrDocSpeed")->setCurrentIndex(1);
        module.FindAs<QComboBox>("m_cbxScnrDocSeparationSheetAction")->setCurrentIndex(4);
        module.FindAs<QSlider>("m_sldrScnrDocDfdSens")->setValue(1);
        module.OnSettingsChangedTimer();
        auto* pSplit = module.FindAs<QDoubleSpinBox>("m_spnScnrDocSplitDocLen");
        if (!pSplit->isHidden()) {
            pSplit->setValue(120.5);
            emit pSplit->editingFinished();
        }
        EXPECT_EQ(module.m_iChangedSignals, 5 - (pSplit->isHidden() ? 1 : 0));

        const std::u16string strCurrent = ControlText(m_pHAL, KRNHAL_CC_GET_CURRENT);
        EXPECT_TRUE(IsCurrent(strCurrent, SensorPath(u"DFD") + u"/IsEnabled/Enum/Value[.='On']"));
        EXPECT_TRUE(IsCurrent(strCurrent, u"/.//PaperHandling/Enum/Value[.='Fragile']"));
        EXPECT_TRUE(IsCurrent(strCurrent, strSeparation + u"/IsEnabled/Enum/Value[.='On']"));
        EXPECT_TRUE(IsCurrent(strCurrent, strSeparation + u"/Action/Enum/Value[.='ExcludeStop']"));
        EXPECT_EQ(TextAt(strCurrent, SensorPath(u"DFD") + u"/Sensitivities/Range/Value"), u"1");
        if (!pSplit->isHidden()) {
            EXPECT_EQ(
                TextAt(ControlText(m_pHAL, KRNHAL_CC_GET_SUPPORTED), u"/.//LongDocumentModeLen/Range/Value"),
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
