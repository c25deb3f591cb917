// The session state codes: a client object forwards them on its open connection and reacts to
// nothing; the service-owned object checks the firmware and starts the updater in the console
// session (through the launcher stand-in and the recording updater stand-in), and ends it again.
// The driver here carries synthetic firmware images, so it offers default firmware "1.02".
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ScannerFixture.h"
#include "hal/service/scanner/events/FirmwareVersions.h"
#include "interfaces/ConsoleLauncher.h"
#include "platform/kernel32/clock.h"
#include "platform/text/unicode.h"
#include "platform/wtsapi32/wtsapi.h"
#include "support/utilities/Folders.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/stack/ConsoleLauncherInstall.h"
#include "testing/stack/ScanLLDModule.h"
#include "testing/stack/StandinRecorder.h"

namespace halsvc_scanner_tests {
namespace {

using standin_recorder::kFirmwareUpdater;

TEST(FirmwareVersionsTest, TheDefaultMustBeGreaterThanTheAdjustedRunningVersion) {
    struct Case {
        const char16_t* defaultVersion;
        const char16_t* running;
        bool newer;
    };
    const Case cases[] = {
        {u"1.02", u"1.01", true},  {u"1.02", u"T.22", true},  {u"1.02", u"1a02", false},
        {u"1.02", u"1.10", false}, {u"1.02", u"1.02", false}, {u"1.02", u"1.0", true},
        {u"", u"1.01", false},     {u"2.00", u"Ta99", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.defaultVersion) + " against " +
                     platform::Utf16ToUtf8(c.running));
        EXPECT_EQ(IsNewerFirmware(c.defaultVersion, c.running), c.newer);
    }
}

TEST_F(ScannerTest, AClientObjectOnlyForwardsTheCodesOnItsOpenConnection) {
    IKRNHAL* pHal = MakeObject();
    ASSERT_NE(pHal, nullptr);
    ASSERT_EQ(module.scanners.size(), 1u);
    CKRNHALScanner* pScanner = module.scanners.front();
    // Never opened: nothing to send.
    for (const DWORD code : {0x8000u, 1u, 0x4004u, 0u}) {
        EXPECT_EQ(pScanner->SessionStateChanged(code), S_OK);
    }
    ASSERT_EQ(Control(pHal, KRNHAL_CC_OPEN).hr, S_OK);
    for (const DWORD code : {0x8000u, 1u, 0x4004u, 0x8004u, 0u}) {
        EXPECT_EQ(pScanner->SessionStateChanged(code), S_OK);
    }
    // A client object reacts to no code itself.
    EXPECT_FALSE(pScanner->HasButtonThread());
    EXPECT_EQ(pScanner->FirmwareUpdaterProcessId(), 0u);
    EXPECT_TRUE(pScanner->IsOpen());

    const ScannerPtr unbound = MakeScanner(u"missing.dll");
    EXPECT_EQ(unbound->SessionStateChanged(0x8000), S_OK);
}

class FirmwareUpdaterTest : public ScannerTest {
protected:
    void SetUp() override {
        ScannerTest::SetUp();
        // The device's 10 s time-outs last 2 s: room for each arrival's open on a loaded machine.
        ASSERT_TRUE(platform::SetClockSpeed(5));
        ASSERT_TRUE(test_scanlld::Install(KRN_SCANLLD_SYNTHFW)) << "scanlld_synthfw.dll is not built";
        ASSERT_TRUE(test_consolelauncher::Install(KRN_CONSOLELAUNCHER_MODULE));
        ASSERT_TRUE(GetCommonFilesFolder(commonFiles));
        ASSERT_TRUE(standin_recorder::Install(kFirmwareUpdater, commonFiles));
        standin_recorder::Reset(kFirmwareUpdater);
        standin_recorder::TellStay(kFirmwareUpdater);
        service = ScannerPtr(
            new CKRNHALScanner(&module, path, u"scanlld.dll", u"fwloader.exe", true, &module.scan));
    }
    void TearDown() override {
        if (service != nullptr) {
            service->SessionStateChanged(0);
        }
        service.reset();
        standin_recorder::TellExit(kFirmwareUpdater, 0);
        ScannerTest::TearDown();
    }

    void RunFirmware(const char* revision) {
        scanner->GetIdentity().SetFirmwareRevision(revision);
        scanner->GetIdentity().SetFirmwareVersion(revision);
    }

    // Waits in real time until the process has ended.
    static bool Ends(long pid) {
        return platform_tests::WaitUntil([pid] { return !standin_recorder::Running(pid); },
                                         std::chrono::seconds(20));
    }

    std::u16string commonFiles;
    ScannerPtr service;
};

TEST_F(FirmwareUpdaterTest, AnOlderFirmwareStartsTheUpdaterOnceAsTheConsoleUserAndRemovalEndsIt) {
    RunFirmware("1.01");
    ASSERT_EQ(service->SessionStateChanged(0x8000), S_OK);
    const DWORD pid = service->FirmwareUpdaterProcessId();
    ASSERT_NE(pid, 0u);
    const auto starts = standin_recorder::WaitForStarts(kFirmwareUpdater, 1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].pid, static_cast<long>(pid));
    EXPECT_EQ(starts[0].user, platform::Utf16ToUtf8(platform::ConsoleUserName()));
    // Quoted, the folder with its blanks stays one argument: the program, the device path, "1".
    const std::vector<std::string> expected = {platform::Utf16ToUtf8(commonFiles) + "fwloader.exe",
                                               platform::Utf16ToUtf8(path), "1"};
    EXPECT_EQ(starts[0].args, expected);
    EXPECT_TRUE(service->HasButtonThread());

    // While it runs, a further arrival or console connect starts no second updater.
    ASSERT_EQ(service->SessionStateChanged(0x8000), S_OK);
    ASSERT_EQ(service->SessionStateChanged(1), S_OK);
    EXPECT_EQ(service->FirmwareUpdaterProcessId(), pid);
    EXPECT_EQ(standin_recorder::WaitForStarts(kFirmwareUpdater, 2, std::chrono::milliseconds(300)).size(),
              1u);

    // Removal ends it and forgets it, and stops the button thread.
    ASSERT_EQ(service->SessionStateChanged(0x8004), S_OK);
    EXPECT_EQ(service->FirmwareUpdaterProcessId(), 0u);
    EXPECT_TRUE(Ends(static_cast<long>(pid)));
    EXPECT_FALSE(service->HasButtonThread());

    // A console connect checks again and starts it, without a button thread; service stop ends it.
    ASSERT_EQ(service->SessionStateChanged(1), S_OK);
    const DWORD second = service->FirmwareUpdaterProcessId();
    ASSERT_NE(second, 0u);
    EXPECT_FALSE(service->HasButtonThread());
    ASSERT_EQ(standin_recorder::WaitForStarts(kFirmwareUpdater, 2).size(), 2u);
    ASSERT_EQ(service->SessionStateChanged(0), S_OK);
    EXPECT_EQ(service->FirmwareUpdaterProcessId(), 0u);
    EXPECT_TRUE(Ends(static_cast<long>(second)));
}

TEST_F(FirmwareUpdaterTest, AnUpdaterThatEndedIsStartedAgainByTheNextArrival) {
    RunFirmware("1.01");
    standin_recorder::TellExit(kFirmwareUpdater, 0);
    ASSERT_EQ(service->SessionStateChanged(1), S_OK);
    const DWORD first = service->FirmwareUpdaterProcessId();
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(Ends(static_cast<long>(first)));
    ASSERT_EQ(service->SessionStateChanged(1), S_OK);
    EXPECT_NE(service->FirmwareUpdaterProcessId(), first);
    EXPECT_EQ(standin_recorder::WaitForStarts(kFirmwareUpdater, 2).size(), 2u);
}

TEST_F(FirmwareUpdaterTest, NoUpdaterForFirmwareThatIsNotOlderOrMayNotBeReplaced) {
    // "1a02" reads as "1.02"; test firmware after "T.22" may not be replaced (CanUpdateFirmware 0).
    for (const char* revision : {"1.02", "1.05", "1a02", "T.30"}) {
        SCOPED_TRACE(revision);
        RunFirmware(revision);
        ASSERT_EQ(service->SessionStateChanged(0x8000), S_OK);
        EXPECT_EQ(service->FirmwareUpdaterProcessId(), 0u);
        EXPECT_TRUE(service->HasButtonThread());
        ASSERT_EQ(service->SessionStateChanged(0x8004), S_OK);
    }
    // Replaceable test firmware is older than any release.
    RunFirmware("T.22");
    ASSERT_EQ(service->SessionStateChanged(0x8000), S_OK);
    EXPECT_NE(service->FirmwareUpdaterProcessId(), 0u);
    EXPECT_EQ(standin_recorder::WaitForStarts(kFirmwareUpdater, 1).size(), 1u);
}

TEST_F(FirmwareUpdaterTest, WithoutTheLauncherNothingStartsAndTheButtonThreadStillRuns) {
    RunFirmware("1.01");
    HKEY classes = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_ALL_ACCESS, &classes), ERROR_SUCCESS);
    const std::u16string launcher = platform::FormatGuid(CLSID_ConsoleSessionLauncher);
    ASSERT_EQ(RegDeleteTreeW(classes, launcher.c_str()), ERROR_SUCCESS);
    RegCloseKey(classes);
    ASSERT_EQ(service->SessionStateChanged(0x8000), S_OK);
    EXPECT_EQ(service->FirmwareUpdaterProcessId(), 0u);
    EXPECT_TRUE(service->HasButtonThread());
    EXPECT_TRUE(standin_recorder::WaitForStarts(kFirmwareUpdater, 1, std::chrono::milliseconds(300)).empty());
}

} // namespace
} // namespace halsvc_scanner_tests
