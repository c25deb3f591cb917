// The pages in the property-sheet host, a process of its own, against the installed HAL service
// and a simulated scanner: pages made on first activation, the sheet grown round them, Apply of
// every page, a page refused while another client scans, the host's connection closed with its
// last page, and the Qt application made again for a sheet opened a second time.
#include "PanelServiceFixture.h"

#include "platform/kernel32/profile.h"
#include "platform/text/unicode.h"
#include "support/utilities/Folders.h"
#include "testing/platform/AdministratorPins.h"
#include "testing/platform/RegistrySeed.h"
#include "testing/platform/TestFiles.h"
#include "testing/stack/RasterMemoryInstall.h"
#include "testing/stack/ScanLLDModule.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace cfgpanel_tests {
namespace {

struct Box {
    long left = 0, top = 0, right = 0, bottom = 0;
    long Width() const { return right - left; }
    long Height() const { return bottom - top; }
    bool operator==(const Box& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

class PropertySheetHost : public PanelServiceFixture {
protected:
    void SetUp() override {
        // The host's user administers the prefix, so the device settings page may be changed.
        testing_support::WriteAdministratorPins(
            testing_support::PinLine("user", ::getuid(), platform::AdministratorKind::Elevated));
        testing_support::SeedDword(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Nls\\Geo",
                                   u"Nation", 39);
        ASSERT_NO_FATAL_FAILURE(StartService("8&SHEET&0&1", {"--serial", "SHEET0001"}));
        // The panel library beside the driver, where the host finds it by the driver key's name.
        std::error_code ec;
        ASSERT_TRUE(std::filesystem::copy_file(
            KRN_CFGPANEL_DLL,
            std::filesystem::path(test_files::Host(test_scanlld::CommonFilesFolder())) / "cfgpanel.dll",
            std::filesystem::copy_options::overwrite_existing, ec));
        // HWProps.ini of the model, as the installation leaves it.
        ASSERT_TRUE(GetProgramFilesFolder(u"QL8872", m_strModelFolder));
        test_files::MakeFolder(m_strModelFolder);
        ASSERT_TRUE(WritePrivateProfileStringW(u"TWAIN", u"MaintenanceWarning", u"1", HWProps().c_str()));
    }

    void TearDown() override {
        m_pHost.reset();
        PanelServiceFixture::TearDown();
    }

    std::u16string HWProps() const { return m_strModelFolder + u"HWProps.ini"; }

    // The host on a sheet of that size; its pictures go to the build tree when it may be written.
    void StartHost(const std::string& strSheet) {
        std::vector<std::string> arguments{"--sheet", strSheet};
        std::error_code ec;
        std::filesystem::create_directories(ScreenshotFolder(), ec);
        if (!ec && ::access(ScreenshotFolder().c_str(), W_OK) == 0) {
            arguments.insert(arguments.end(), {"--screenshot", ScreenshotFolder()});
            m_bPictures = true;
        }
        // The host's pages show their source texts whatever language the account running the
        // tests reads; the host inherits the locale.
        ::setenv("LC_ALL", "C.UTF-8", 1);
        m_pHost = std::make_unique<test_simulator::Simulator>(KRN_PROPSHEETHOST, arguments);
    }

    static std::string ScreenshotFolder() {
        const ::testing::TestInfo* pTest = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(KRN_SCREENSHOT_DIR) + "/PropertySheetHost_" + pTest->name();
    }

    std::string Ask(const std::string& strCommand) { return m_pHost->Ask(strCommand).value_or("no answer"); }

    std::map<std::string, Box> Geometry() {
        std::map<std::string, Box> boxes;
        std::optional<std::string> line = m_pHost->Ask("geometry");
        for (int i = 0; line.has_value() && *line != "end" && i < 32; ++i) {
            std::istringstream words(*line);
            std::string strName;
            Box box;
            words >> strName >> box.left >> box.top >> box.right >> box.bottom;
            boxes[strName] = box;
            line = m_pHost->ReadyLine();
        }
        return boxes;
    }

    bool PictureSaved(int iPage) const {
        return std::filesystem::is_regular_file(ScreenshotFolder() + "/page" + std::to_string(iPage) +
                                                ".png");
    }

    std::unique_ptr<test_simulator::Simulator> m_pHost;
    std::u16string m_strModelFolder;
    bool m_bPictures = false;
};

// The same with the service's log lines switched on before the service starts.
class PropertySheetHostWithServiceLog : public PropertySheetHost {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_ServiceLog.SwitchOn());
        PropertySheetHost::SetUp();
    }

    std::u16string DevicePath() const { return platform::Utf8ToUtf16(m_strDevicePath); }

    ServiceLogLines m_ServiceLog;
};

TEST_F(PropertySheetHost, PagesComeOnFirstActivationAndTheSheetGrowsRoundThem) {
    StartHost("420x340");
    EXPECT_EQ(Ask("pages"), "pages 3 Device settings;Driver settings;HW IP");
    const std::map<std::string, Box> before = Geometry();
    // The host holds no HAL until a page is made: the test's open gets the device and lets it go.
    ASSERT_EQ(OpenOwnHAL(), S_OK);
    ASSERT_EQ(Control(m_pHAL, KRNHAL_CC_CLOSE), S_OK);

    EXPECT_EQ(Ask("activate 0"), "activate 0 created");
    EXPECT_EQ(Ask("activate 0"), "activate 0 shown");
    const std::map<std::string, Box> after = Geometry();
    const Box& tab = after.at("tab");
    const Box& page = after.at("page0");
    // The page window holds the page and lies inside the tab control, the buttons below it.
    EXPECT_GT(page.Width(), before.at("page0").Width());
    EXPECT_LE(page.right, tab.right);
    EXPECT_LE(page.bottom, tab.bottom);
    EXPECT_EQ(page.left, before.at("page0").left);
    const long lDx = tab.Width() - before.at("tab").Width();
    const long lDy = tab.Height() - before.at("tab").Height();
    EXPECT_GT(lDx + lDy, 0);
    EXPECT_EQ(after.at("sheet").Width() - before.at("sheet").Width(), lDx);
    EXPECT_EQ(after.at("sheet").Height() - before.at("sheet").Height(), lDy);
    for (const char* pszButton : {"ok", "cancel", "apply"}) {
        const Box& was = before.at(pszButton);
        const Box& now = after.at(pszButton);
        EXPECT_EQ(now.left - was.left, lDx) << pszButton;
        EXPECT_EQ(now.top - was.top, lDy) << pszButton;
        EXPECT_EQ(now.Width(), was.Width()) << pszButton;
        EXPECT_GE(now.top, tab.bottom) << pszButton;
    }

    EXPECT_EQ(Ask("activate 1"), "activate 1 created");
    EXPECT_EQ(Ask("activate 2"), "activate 2 created");
    if (m_bPictures) {
        for (int iPage : {0, 1, 2}) {
            EXPECT_TRUE(PictureSaved(iPage)) << iPage;
        }
    }
    EXPECT_EQ(Ask("cancel"), "closed");
    ASSERT_EQ(OpenOwnHAL(), S_OK);
}

TEST_F(PropertySheetHost, ASheetLargeEnoughStaysAsItIs) {
    StartHost("1600x1200");
    const std::map<std::string, Box> before = Geometry();
    ASSERT_EQ(Ask("activate 2"), "activate 2 created");
    const std::map<std::string, Box> after = Geometry();
    for (const char* pszWindow : {"sheet", "tab", "ok", "cancel", "apply"}) {
        EXPECT_TRUE(after.at(pszWindow) == before.at(pszWindow)) << pszWindow;
    }
    EXPECT_LT(after.at("page2").Width(), before.at("page2").Width());
    EXPECT_EQ(Ask("ok"), "closed");
}

TEST_F(PropertySheetHost, ApplyWritesTheDeviceSettingsPageAndDisablesApply) {
    StartHost("420x340");
    ASSERT_EQ(Ask("activate 0"), "activate 0 created");
    EXPECT_EQ(Ask("applyenabled"), "applyenabled 0");
    ASSERT_EQ(Ask("click 0 m_chkScnrCfgWarning"), "click 0 done");
    EXPECT_EQ(Ask("applyenabled"), "applyenabled 1");
    // Nothing is written before Apply.
    EXPECT_EQ(GetPrivateProfileIntW(u"TWAIN", u"MaintenanceWarning", 7, HWProps().c_str()), 1u);
    EXPECT_EQ(Ask("apply"), "applied");
    EXPECT_EQ(Ask("applyenabled"), "applyenabled 0");
    EXPECT_EQ(GetPrivateProfileIntW(u"TWAIN", u"MaintenanceWarning", 7, HWProps().c_str()), 0u);
    // The page stays changed: OK writes again what the page holds.
    ASSERT_TRUE(WritePrivateProfileStringW(u"TWAIN", u"MaintenanceWarning", u"1", HWProps().c_str()));
    EXPECT_EQ(Ask("ok"), "closed");
    EXPECT_EQ(GetPrivateProfileIntW(u"TWAIN", u"MaintenanceWarning", 7, HWProps().c_str()), 0u);
}

TEST_F(PropertySheetHost, ASecondSheetInTheSameProcessMakesTheApplicationAgain) {
    StartHost("420x340");
    ASSERT_EQ(Ask("activate 0"), "activate 0 created");
    ASSERT_EQ(Ask("cancel"), "closed");
    EXPECT_EQ(OpenOwnHAL(), S_OK);
    ASSERT_EQ(Control(m_pHAL, KRNHAL_CC_CLOSE), S_OK);
    // The names are asked again first, which makes the application on its own.
    ASSERT_EQ(Ask("reopen"), "reopened");
    EXPECT_EQ(Ask("pages"), "pages 3 Device settings;Driver settings;HW IP");
    EXPECT_EQ(Ask("activate 2"), "activate 2 created");
    const std::string strPicture = Ask("screenshot 2");
    if (m_bPictures) {
        EXPECT_EQ(strPicture, "screenshot 2 " + ScreenshotFolder() + "/page2.png");
    }
    EXPECT_EQ(Ask("cancel"), "closed");
    EXPECT_EQ(Ask("quit"), "no answer");
    EXPECT_EQ(m_pHost->Wait(), 0);
}

TEST_F(PropertySheetHost, ApplyOfTheDriverAndHardwarePagesWritesExactlyTheirKeys) {
    StartHost("420x340");
    ASSERT_EQ(Ask("activate 1"), "activate 1 created");
    ASSERT_EQ(Ask("activate 2"), "activate 2 created");
    EXPECT_EQ(Ask("applyenabled"), "applyenabled 0");
    ASSERT_EQ(Ask("click 1 m_chkDriversTWAINForceUILess"), "click 1 done");
    ASSERT_EQ(Ask("click 2 m_chkDriverHWIP_BDR"), "click 2 done");
    EXPECT_EQ(Ask("applyenabled"), "applyenabled 1");
    EXPECT_EQ(Ask("apply"), "applied");
    EXPECT_EQ(Ask("applyenabled"), "applyenabled 0");
    // What the installation left, the driver settings' twelve keys, then the ten switches (a
    // missing switch reads as on); the device settings page was not made and wrote nothing.
    std::string strExpected = "[TWAIN]\r\n";
    for (const char* pszLine : {"MaintenanceWarning=1",
                                "EMULATE_WIA_1_0=0",
                                "DEFAULT_WIA_UI=0",
                                "TWAIN_AutoXfer=0",
                                "TWAIN_AutoClose=0",
                                "TWAIN_ForceUILess=1",
                                "TWAIN_ProfileOverrides=0",
                                "TWAIN_EndUserCompression=0",
                                "TWAIN_RememberCompression=0",
                                "TWAIN_FailOpenNotPresent=0",
                                "DriversSettingsLock=0",
                                "TWAIN_Seq_Unsupport=0",
                                "DriversProfile=@Last@used@",
                                "HWIP_ACD=1",
                                "HWIP_BDR=0",
                                "HWIP_CropDeskew=1",
                                "HWIP_Despeckle=1",
                                "HWIP_IE=1",
                                "HWIP_RB=1",
                                "HWIP_Rotate=1",
                                "HWIP_BPD=1",
                                "HWIP_SB=1",
                                "HWIP_ColorDropout=1"}) {
        strExpected += std::string(pszLine) + "\r\n";
    }
    EXPECT_EQ(test_files::Read(HWProps()), strExpected);
    EXPECT_EQ(Ask("cancel"), "closed");
}

// Another client's scan holds the device: the service refuses the page manager's open with 170,
// no page is made, and once that job has ended the page comes.
TEST_F(PropertySheetHost, APageIsRefusedWhileAnotherClientScansAndComesWhenTheJobEnds) {
    ASSERT_TRUE(test_rastermm::Install(KRN_RASTERMM_MODULE));
    ASSERT_EQ(m_pSimulator->Ask("load 1 duplex"), std::optional<std::string>("ok"));
    // The client has read the job and still holds it: the scan stays in progress until it unlocks.
    test_simulator::Simulator scanner(KRN_HALSVC_CLIENT, {"0", "scan", "1"});
    ASSERT_EQ(scanner.ReadyLine(), std::optional<std::string>("scanned 1F1B 7 6"));
    StartHost("420x340");
    EXPECT_EQ(Ask("activate 1"), "activate 1 refused");
    EXPECT_EQ(OpenOwnHAL(), KRNHAL_E_BUSY) << "what the service answers any open now";
    // A refused open holds nothing: the next page asks the service again.
    EXPECT_EQ(Ask("activate 2"), "activate 2 refused");

    EXPECT_EQ(scanner.Ask("unlock"), std::optional<std::string>("unlocked"));
    EXPECT_EQ(scanner.Wait(), 0);
    EXPECT_EQ(Ask("activate 1"), "activate 1 created");
    EXPECT_EQ(Ask("activate 2"), "activate 2 created");
    EXPECT_EQ(Ask("cancel"), "closed");
}

// The pages share one connection at the service, which goes with the last page, by OK or Cancel.
TEST_F(PropertySheetHostWithServiceLog, TheLastPageToGoClosesTheHostsConnectionAtTheService) {
    const std::u16string strConnect = u"Attempting to connect to scanner: " + DevicePath();
    const std::u16string strClose = u"Attempting to close the scanner: " + DevicePath();
    StartHost("420x340");
    ASSERT_EQ(Ask("activate 0"), "activate 0 created");
    ASSERT_EQ(Ask("activate 1"), "activate 1 created");
    ASSERT_EQ(Ask("activate 2"), "activate 2 created");
    EXPECT_EQ(m_ServiceLog.WaitForCount(strConnect, 1), 1u);
    EXPECT_EQ(m_ServiceLog.Count(strClose), 0u);
    EXPECT_EQ(Ask("ok"), "closed");
    EXPECT_EQ(m_ServiceLog.WaitForCount(strClose, 1), 1u);

    ASSERT_EQ(Ask("reopen"), "reopened");
    ASSERT_EQ(Ask("activate 2"), "activate 2 created");
    ASSERT_EQ(Ask("activate 1"), "activate 1 created");
    EXPECT_EQ(m_ServiceLog.WaitForCount(strConnect, 2), 2u);
    EXPECT_EQ(Ask("cancel"), "closed");
    EXPECT_EQ(m_ServiceLog.WaitForCount(strClose, 2), 2u);
    EXPECT_EQ(m_ServiceLog.Count(strConnect), 2u);
}

} // namespace
} // namespace cfgpanel_tests
