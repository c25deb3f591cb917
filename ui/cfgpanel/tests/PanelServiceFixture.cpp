// ServiceLogLines: the service's diagnostics switched on and its lines counted and waited for; and
// PanelServiceFixture: the service started and stopped, its HAL created and controlled, and the
// test's own client.
#include "PanelServiceFixture.h"

#include "interfaces/KRNHALRemote.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/profile.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/text/unicode.h"
#include "support/diagsink/DiagSinkEmitter.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/stack/HalServiceRun.h"
#include "testing/stack/ModuleRegistration.h"
#include "testing/stack/ServedScanner.h"
#include "tools/standins/diagconfig/DiagConfigFile.h"
#include "tools/standins/emitter/EmitterLog.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace cfgpanel_tests {
namespace {

// Runs panel tests against a HAL service in a process of its own and reads that service's log
// lines back from a file. The diagnostics modules and their configuration have to be in place
// before the service starts. Starting serves the simulated scanner first, then enters the
// apartment and registers the remoting that the test's client needs. Teardown goes the other way,
// from the client to the simulator.
constexpr char16_t kDiagServerPath[] =
    u"C:\\Program Files\\Common Files\\Morvaleen\\DiagConfig\\orvdiagcfg.dll";
constexpr char16_t kEmitterName[] = u"orvemit";
// The service's diagnostics module and the feature of its scanner objects.
constexpr char16_t kServiceLogSection[] = u"Morvaleen\\QL8872HAL";
constexpr char16_t kScannerFeature[] = u"CKRNHALScannerBase Interface";
constexpr char16_t kInformationLevel[] = u"7";
// Real time a line of the service may take to reach the emitter's file.
constexpr auto kLineLimit = std::chrono::seconds(10);

bool WriteDiagConfig(const std::u16string& strSection, const char16_t* pszKey,
                     const std::u16string& strValue) {
    return WritePrivateProfileStringW(strSection.c_str(), pszKey, strValue.c_str(),
                                      diagconfig::kConfigFile) != FALSE;
}

} // namespace

bool ServiceLogLines::SwitchOn() {
    std::u16string strEmitterFolder;
    const bool bFolder = GetDiagEmitterFolder(strEmitterFolder);
    // Built even when no folder was found, but then bFolder stops the chain below, and a false
    // bLaid keeps the path out of the configuration.
    const std::u16string strEmitter = strEmitterFolder + kEmitterName + u".dll";
    const bool bLaid = bFolder && test_modules::LayAndRegister(KRN_DIAGCONFIG_MODULE, kDiagServerPath) &&
                       test_modules::LayModule(KRN_EMITTER_MODULE, strEmitter);
    EXPECT_TRUE(bLaid) << "the diagnostics stand-ins could not be installed";
    std::error_code ec;
    const std::filesystem::path configFile(platform::ToHostPath(diagconfig::kConfigFile));
    // With an error code this call does not throw; a folder that could not be made shows up in the
    // writes below.
    std::filesystem::create_directories(configFile.parent_path(), ec);
    const std::u16string strLevels = std::u16string(kServiceLogSection) + diagconfig::kLevelsSuffix;
    const bool bWritten =
        bLaid && WriteDiagConfig(diagconfig::kEmitterSection, diagconfig::kEmitterPathKey, strEmitter) &&
        WriteDiagConfig(kServiceLogSection, diagconfig::kComponentsKey, kScannerFeature) &&
        WriteDiagConfig(strLevels, kScannerFeature, kInformationLevel);
    EXPECT_TRUE(bWritten) << "the diagnostics configuration could not be written";
    return bWritten;
}

unsigned ServiceLogLines::Count(const std::u16string& strText) const {
    // Opened anew on each call, so a repeated count sees lines added since. A file that does not
    // exist yet gives no lines and a count of 0.
    std::ifstream in(
        platform::ToHostPath(std::u16string(emitter::kLogFolder) + kEmitterName + emitter::kLogExtension));
    // The tab makes the text a whole last field: for "Open", a line ending in "\tOpen" counts, but
    // "\tReOpen" and "\tOpen failed" do not.
    const std::string strEnding = "\t" + platform::Utf16ToUtf8(strText);
    unsigned iCount = 0;
    for (std::string strLine; std::getline(in, strLine);) {
        // The size test must come first: for a line shorter than the ending the unsigned
        // subtraction would wrap and compare would throw.
        if (strLine.size() >= strEnding.size() &&
            strLine.compare(strLine.size() - strEnding.size(), strEnding.size(), strEnding) == 0) {
            ++iCount;
        }
    }
    return iCount;
}

unsigned ServiceLogLines::WaitForCount(const std::u16string& strText, unsigned iCount) const {
    unsigned iSeen = 0;
    // Waits for equality, not for at least iCount. A count already past it runs to the limit and
    // comes back as the larger number, so the caller's comparison shows the surplus. Waiting for 0
    // can succeed at once and does not prove that no line follows.
    platform_tests::WaitUntil([&] { return (iSeen = Count(strText)) == iCount; }, kLineLimit);
    return iSeen;
}

void PanelServiceFixture::StartService(const std::string& strInstance,
                                       const std::vector<std::string>& extra) {
    test_halsvc::SwitchOffButtonPolling();
    test_halsvc::Installation installation;
    // A failed ASSERT leaves only this method, not the test that called it. TearDown still runs,
    // which is why it checks what was set up.
    ASSERT_TRUE(test_halsvc::ServeSimulatedScanner(strInstance, extra, &installation, &m_pSimulator));
    m_strDevicePath = installation.devicePath;
    // SUCCEEDED also accepts S_FALSE, an apartment this thread had already entered, which needs
    // its own CoUninitialize too. On failure the flag stays false and TearDown makes no unmatched
    // call.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    m_bComInitialised = true;
    ASSERT_TRUE(krn_interfaces::RegisterKRNHALRemoting());
}

void PanelServiceFixture::TearDown() {
    // The client goes first, while its apartment and the service are still there to take the close
    // and the release.
    if (m_pHAL != nullptr) {
        Control(m_pHAL, KRNHAL_CC_CLOSE);
        m_pHAL->Release();
        m_pHAL = nullptr;
    }
    if (m_bComInitialised) {
        CoUninitialize();
        m_bComInitialised = false;
    }
    EXPECT_TRUE(test_halsvc::StopService(kPanelServiceName));
    m_pSimulator.reset();
}

IKRNHAL* PanelServiceFixture::CreateHAL() {
    IKRNHAL* pHAL = nullptr;
    const HRESULT hr = CoCreateInstance(kKRNHALServiceClasses[0], nullptr, CLSCTX_LOCAL_SERVER, IID_IKRNHAL,
                                        reinterpret_cast<void**>(&pHAL));
    EXPECT_EQ(hr, S_OK);
    // The check above wants exactly S_OK, but any success code hands out the pointer. The caller
    // owns that reference.
    return SUCCEEDED(hr) ? pHAL : nullptr;
}

HRESULT PanelServiceFixture::Control(IKRNHAL* pHAL, LONG lCode) {
    HRESULT hr = E_FAIL;
    ControlText(pHAL, lCode, &hr);
    return hr;
}

std::u16string PanelServiceFixture::ControlText(IKRNHAL* pHAL, LONG lCode, HRESULT* phr) {
    VARIANT vIn;
    VARIANT vOut;
    VariantInit(&vIn);
    VariantInit(&vOut);
    BSTR strOut = nullptr;
    const HRESULT hr = pHAL->Control(lCode, nullptr, &strOut, &vIn, &vOut);
    if (phr != nullptr) {
        *phr = hr;
    }
    // A null BSTR counts as an empty string, so u"" stands in for it with length 0. The explicit
    // length keeps embedded nulls, and the copy must be made before the BSTR is freed.
    std::u16string strText(strOut == nullptr ? u"" : strOut, SysStringLen(strOut));
    SysFreeString(strOut);
    VariantClear(&vOut);
    return strText;
}

HRESULT PanelServiceFixture::OpenOwnHAL() {
    if (m_pHAL == nullptr) {
        m_pHAL = CreateHAL();
    }
    // The client is kept even when the open is refused, so a later call sends the open again on
    // the same object and TearDown still closes and releases it.
    return m_pHAL != nullptr ? Control(m_pHAL, KRNHAL_CC_OPEN) : E_FAIL;
}

} // namespace cfgpanel_tests
