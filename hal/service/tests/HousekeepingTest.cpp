// The installation housekeeping on files, services and registrations in the test's prefix: copies
// of the service laid and registered by the installer stand-in, plain files where a copy only has
// to be there, and the TWAIN data-source folders under the Windows folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "hal/service/CKRNHALQL8872ServiceModule.h"
#include "hal/service/scanner/events/InstallationHousekeeping.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/advapi32/service_manager.h"
#include "platform/ole32/guid_strings.h"
#include "platform/text/unicode.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/RegistryRead.h"
#include "testing/platform/TestFiles.h"
#include "testing/stack/DriverKeySeed.h"
#include "testing/stack/HalServiceInstall.h"

namespace {

// Runs the installation housekeeping against a prepared prefix and checks which files, services
// and registry keys survive. SetUp lays a running copy that driver key 0000 names; the tests add
// copies, data sources or services that other driver keys name or no longer name. Most go through
// Housekeep, which runs the housekeeping directly, while the last test reaches it through a
// scanner object's DeviceEvent. What is to disappear has to be put in place first, because a check
// for absence proves nothing about something that was never there.
constexpr char16_t kCopies[] = u"C:\\Program Files\\Morvaleen\\QL8872\\";
constexpr char16_t kOwnCopy[] = u"C:\\Program Files\\Morvaleen\\QL8872\\ZH_0000_0.exe";
constexpr char16_t kTwain32[] = u"C:\\Windows\\twain_32\\QL8872\\";
constexpr char16_t kTwain64[] = u"C:\\Windows\\twain_64\\QL8872\\";
constexpr char16_t kCoInstallerLog[] = u"C:\\Log\\CoInstaller.log";

class TestLog : public CLogClient {
public:
    TestLog() : CLogClient(u"Housekeeping Test") {}
};

// The registry form with braces takes 38 characters and a terminator, so 40 units are enough.
std::u16string GuidText(const GUID& guid) {
    WCHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// The handle is closed before the return, which then only compares its value with null. An
// unreachable service manager also reads as no service, so a false answer alone does not tell the
// two apart.
bool ServiceExists(const std::u16string& name) {
    SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE hService = hSCM == nullptr ? nullptr : OpenServiceW(hSCM, name.c_str(), SERVICE_QUERY_STATUS);
    if (hService != nullptr) {
        CloseServiceHandle(hService);
    }
    if (hSCM != nullptr) {
        CloseServiceHandle(hSCM);
    }
    return hService != nullptr;
}

// Starts the installed service and answers its process id once it reports running (0 when it
// does not).
DWORD StartAndFindProcess(const std::u16string& name) {
    SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE hService = hSCM == nullptr ? nullptr : OpenServiceW(hSCM, name.c_str(), SERVICE_ALL_ACCESS);
    SERVICE_STATUS_PROCESS status{};
    DWORD cbNeeded = 0;
    if (hService != nullptr && StartServiceW(hService, 0, nullptr)) {
        // The wait also ends when the query fails. The state is then not SERVICE_RUNNING, so the
        // failure comes out as process id 0, just as a service that stopped at once or stayed in
        // start pending does.
        platform_tests::WaitUntil([&] {
            return !QueryServiceStatusEx(hService, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                         sizeof status, &cbNeeded) ||
                   status.dwCurrentState != SERVICE_START_PENDING;
        });
        if (status.dwCurrentState != SERVICE_RUNNING) {
            status.dwProcessId = 0;
        }
    }
    if (hService != nullptr) {
        CloseServiceHandle(hService);
    }
    if (hSCM != nullptr) {
        CloseServiceHandle(hSCM);
    }
    return status.dwProcessId;
}

// A process that cannot be opened counts as ended, otherwise it gets up to 5000 ms to finish. Id 0
// would therefore pass as ended too, which is why callers first assert that the id they got is not
// 0.
bool ProcessEnded(DWORD dwProcessId) {
    HANDLE hProcess = OpenProcess(SYNCHRONIZE, FALSE, dwProcessId);
    if (hProcess == nullptr) {
        return true;
    }
    const bool bEnded = WaitForSingleObject(hProcess, 5000) == WAIT_OBJECT_0;
    CloseHandle(hProcess);
    return bEnded;
}

class HousekeepingTest : public ::testing::Test {
protected:
    // The running copy is a plain file here: the housekeeping is handed its path and the process
    // itself is the test program. Naming it in HAL_PATH makes it a copy in use, until a test
    // deletes the key.
    void SetUp() override {
        testing_support::SeedDriverKey(
            u"0000", u"\\\\?\\usb#vid_f2c4&pid_01b3#own#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
        testing_support::SeedString(HKEY_LOCAL_MACHINE, testing_support::DriverKeyPath(u"0000"), u"HAL_PATH",
                                    kOwnCopy);
        test_files::Write(kOwnCopy, "running copy");
    }

    // A copy laid and registered as a service by the installer, for a driver key that is then
    // uninstalled, so that no driver key names the copy any more.
    static void InstallStaleCopy(const std::string& driverKey, int instance) {
        InstallCopy(driverKey, instance);
        // Only the driver key goes; the file, the service and the class registration stay behind,
        // which is what makes the copy stale.
        ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE,
                                 testing_support::DriverKeyPath(platform::Utf8ToUtf16(driverKey)).c_str()),
                  ERROR_SUCCESS);
    }

    // Driver key 0005 with instance 1 gives the service ZH_0005_1 and the file ZH_0005_1.exe. A
    // failed assertion leaves only this helper, so tests call it inside ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    static void InstallCopy(const std::string& driverKey, int instance) {
        test_halsvc::Installation installation;
        installation.driverKey = driverKey;
        installation.instance = instance;
        // The driver key is part of the path, so two installations in one test stand for two
        // different devices.
        installation.devicePath =
            "\\\\?\\usb#vid_f2c4&pid_01b3#" + driverKey + "#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
        ASSERT_EQ(test_halsvc::Install(installation), 0);
    }

    static void Housekeep(const std::u16string& modulePath = kOwnCopy) {
        TestLog log;
        EXPECT_TRUE(CInstallationHousekeeping(modulePath, log).Run());
    }

    platform_tests::FreshPrefix m_prefix;
};

TEST_F(HousekeepingTest, WhatADriverKeyNamesStays) {
    // Named in another letter case, and named behind a driver key that refuses opening.
    testing_support::SeedProtectedKey(HKEY_LOCAL_MACHINE, testing_support::DriverKeyPath(u"0001"));
    // The 64-bit data source comes first and the 32-bit one second; the next test swaps in a path
    // of the wrong kind at the first place.
    testing_support::SeedDriverKey(
        u"0002", u"\\\\?\\usb#vid_f2c4&pid_01b3#two#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", u"QL8872",
        u"c:\\windows\\TWAIN_64\\ql8872\\KRN64.DS", u"C:\\WINDOWS\\twain_32\\QL8872\\krn.ds");
    testing_support::SeedString(HKEY_LOCAL_MACHINE, testing_support::DriverKeyPath(u"0002"), u"HAL_PATH",
                                u"c:\\program files\\morvaleen\\ql8872\\zh_0002_1.EXE");
    // The driver key names the .ds files but not the .dll files beside them; those have to stay
    // because their data source does.
    const std::u16string files[] = {
        std::u16string(kCopies) + u"ZH_0002_1.exe", std::u16string(kTwain32) + u"krn.ds",
        std::u16string(kTwain32) + u"krn.dll",      std::u16string(kTwain64) + u"krn64.ds",
        std::u16string(kTwain64) + u"krn64.dll",
    };
    for (const std::u16string& file : files) {
        test_files::Write(file, "kept");
    }
    Housekeep();
    for (const std::u16string& file : files) {
        EXPECT_TRUE(test_files::Exists(file)) << platform::Utf16ToUtf8(file);
    }
    EXPECT_TRUE(test_files::Exists(kOwnCopy));
}

TEST_F(HousekeepingTest, DataSourcesThatNoDriverKeyNamesGoWithTheirCompanions) {
    // A 32-bit data source named only as the 64-bit one counts as not named.
    testing_support::SeedDriverKey(
        u"0002", u"\\\\?\\usb#vid_f2c4&pid_01b3#two#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", u"QL8872",
        std::u16string(kTwain32) + u"wrongbits.ds", std::u16string(kTwain32) + u"kept.ds");
    // other.txt is named by no driver key either, yet it is no data source and no companion of
    // one, so it stays.
    const std::u16string kept[] = {std::u16string(kTwain32) + u"kept.ds",
                                   std::u16string(kTwain32) + u"kept.dll",
                                   std::u16string(kTwain32) + u"other.txt"};
    // The companion's name comes from replacing the last extension only: old.v2.ds goes with
    // old.v2.dll. Cutting at the first dot would look for old.dll and leave the real one behind.
    const std::u16string gone[] = {
        std::u16string(kTwain32) + u"wrongbits.ds", std::u16string(kTwain32) + u"old.v2.ds",
        std::u16string(kTwain32) + u"old.v2.dll",   std::u16string(kTwain64) + u"stale64.ds",
        std::u16string(kTwain64) + u"stale64.dll",
    };
    for (const std::u16string& file : kept) {
        test_files::Write(file, "data source");
    }
    for (const std::u16string& file : gone) {
        test_files::Write(file, "data source");
    }
    Housekeep();
    for (const std::u16string& file : kept) {
        EXPECT_TRUE(test_files::Exists(file)) << platform::Utf16ToUtf8(file);
    }
    for (const std::u16string& file : gone) {
        EXPECT_FALSE(test_files::Exists(file)) << platform::Utf16ToUtf8(file);
    }
}

// Two copies share digit 1, and with it one class and one AppID registration. Removing the stale
// one through its own unregistration would take these away from the copy still in use.
TEST_F(HousekeepingTest, AStaleCopyOfADigitInUseLosesOnlyItsServiceAndAppIdKey) {
    ASSERT_NO_FATAL_FAILURE(InstallStaleCopy("0005", 1));
    ASSERT_NO_FATAL_FAILURE(InstallCopy("0003", 1));
    // The stale service is left running, so the housekeeping has to stop it and not merely delete
    // its entry.
    const DWORD dwStaleProcess = StartAndFindProcess(u"ZH_0005_1");
    ASSERT_NE(dwStaleProcess, 0u);
    // Shows that the key exists beforehand; without this the later check for its absence could
    // pass for nothing.
    ASSERT_TRUE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"AppID\\ZH_0005_1.exe"));

    Housekeep();
    EXPECT_TRUE(ProcessEnded(dwStaleProcess));
    EXPECT_FALSE(ServiceExists(u"ZH_0005_1"));
    EXPECT_FALSE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"AppID\\ZH_0005_1.exe"));
    EXPECT_FALSE(test_files::Exists(std::u16string(kCopies) + u"ZH_0005_1.exe"));
    // The copy in use keeps everything of its own and of digit 1.
    EXPECT_TRUE(ServiceExists(u"ZH_0003_1"));
    EXPECT_TRUE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"AppID\\ZH_0003_1.exe"));
    EXPECT_TRUE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"CLSID\\" + GuidText(kKRNHALServiceClasses[1])));
    EXPECT_TRUE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"AppID\\" + GuidText(kKRNHALServiceAppIds[1])));
    EXPECT_TRUE(test_files::Exists(std::u16string(kCopies) + u"ZH_0003_1.exe"));
}

// Digit 2 belongs to no remaining copy, as the running one has digit 0. Here the class and AppID
// keys of the digit go too, in contrast to the shared digit above.
TEST_F(HousekeepingTest, AStaleCopyOfAnUnusedDigitUnregistersItselfAndGoes) {
    ASSERT_NO_FATAL_FAILURE(InstallStaleCopy("0005", 2));
    ASSERT_TRUE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"CLSID\\" + GuidText(kKRNHALServiceClasses[2])));
    Housekeep();
    EXPECT_FALSE(ServiceExists(u"ZH_0005_2"));
    EXPECT_FALSE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"CLSID\\" + GuidText(kKRNHALServiceClasses[2])));
    EXPECT_FALSE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"AppID\\" + GuidText(kKRNHALServiceAppIds[2])));
    EXPECT_FALSE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"AppID\\ZH_0005_2.exe"));
    EXPECT_FALSE(test_files::Exists(std::u16string(kCopies) + u"ZH_0005_2.exe"));
}

TEST_F(HousekeepingTest, TheRunningCopyAndItsDigitsRegistrationAreNeverTouched) {
    // No driver key names the running copy any more, a stale file carries its service name, and
    // a stale copy of its digit would unregister the digit's class if the running one did not count.
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, testing_support::DriverKeyPath(u"0000").c_str()),
              ERROR_SUCCESS);
    // Cut at its first dot, this name gives ZH_0000_0, the running copy's service. Treating the
    // file as an ordinary stale copy would turn the clean-up on that service.
    const std::u16string namesake = std::u16string(kCopies) + u"ZH_0000_0.old.exe";
    test_files::Write(namesake, "namesake");
    ASSERT_NO_FATAL_FAILURE(InstallStaleCopy("0003", 0));
    Housekeep();
    EXPECT_TRUE(test_files::Exists(kOwnCopy));
    EXPECT_TRUE(test_files::Exists(namesake));
    // The stale copy ZH_0003_0 is removed below, but the class of digit 0 has to survive it,
    // although no driver key names a copy with that digit now.
    EXPECT_TRUE(testing_support::HasKey(HKEY_CLASSES_ROOT, u"CLSID\\" + GuidText(kKRNHALServiceClasses[0])));
    EXPECT_FALSE(ServiceExists(u"ZH_0003_0"));
    EXPECT_FALSE(test_files::Exists(std::u16string(kCopies) + u"ZH_0003_0.exe"));
}

TEST_F(HousekeepingTest, AServiceThatWillNotStopHasItsProcessEnded) {
    // A copy whose service takes no stop control.
    constexpr char16_t kProgram[] = u"C:\\Program Files\\Other\\stubborn.exe";
    test_files::MakeFolder(u"C:\\Program Files\\Other");
    std::error_code ec;
    ASSERT_TRUE(std::filesystem::copy_file(KRN_TEST_SERVICE, test_files::Host(kProgram), ec)) << ec.message();
    test_files::Write(std::u16string(kCopies) + u"ZH_0006_1.exe", "stale copy");
    test_files::MakeFolder(u"C:\\Log");
    SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(hSCM, nullptr);
    // The program path contains spaces and is quoted to keep it apart from its arguments.
    const std::u16string image = u"\"" + std::u16string(kProgram) + u"\" --accept 0";
    SC_HANDLE hService = CreateServiceW(hSCM, u"ZH_0006_1", nullptr, SERVICE_ALL_ACCESS,
                                        SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                        image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hService, nullptr) << GetLastError();
    // Closed before the housekeeping runs, since a service deleted while handles to it are open
    // stays until the last one is closed.
    CloseServiceHandle(hService);
    CloseServiceHandle(hSCM);
    const DWORD dwProcess = StartAndFindProcess(u"ZH_0006_1");
    ASSERT_NE(dwProcess, 0u);
    {
        // The block limits the fast clock to the housekeeping and its wait for the stop; it has
        // ended before ProcessEnded starts a wait of its own.
        platform_tests::FastClock fast(20);
        Housekeep();
    }
    EXPECT_TRUE(ProcessEnded(dwProcess));
    EXPECT_FALSE(test_files::Exists(std::u16string(kCopies) + u"ZH_0006_1.exe"));
    const std::string log = test_files::Read(kCoInstallerLog);
    // The two log lines show the way taken: the stop ran into its timeout and the process was then
    // terminated. Without them, a process that ended by itself would look the same.
    EXPECT_NE(log.find("StopService ZH_0006_1  TimeOut"), std::string::npos) << log;
    EXPECT_NE(log.find("KillTheProcess Terminate Process successful."), std::string::npos) << log;
}

TEST_F(HousekeepingTest, OnlyAnArrivalOfTheSameVendorAndProductStartsIt) {
    // The scanner object walks the copies folder named after this test program's own folder.
    WCHAR szModule[MAX_PATH] = {};
    const std::u16string module(szModule, GetModuleFileNameW(nullptr, szModule, MAX_PATH));
    const std::size_t nSlash = module.rfind(u'\\');
    // Takes the name between the last two backslashes. For C:\a\b\test.exe these are at 4 and 6,
    // so the text starts at 5 with length 6 - 4 - 1 = 1, giving b. The program has to lie at least
    // one folder below the drive's root.
    const std::u16string folder =
        module.substr(module.rfind(u'\\', nSlash - 1) + 1, nSlash - module.rfind(u'\\', nSlash - 1) - 1);
    const std::u16string stale = u"C:\\Program Files\\Morvaleen\\" + folder + u"\\ZH_0007_3.exe";

    CKRNHALQL8872ServiceModule parent;
    auto* pScanner = new CKRNHALScanner(
        &parent, u"\\\\?\\usb#vid_f2c4&pid_01b3#own#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", u"scanlld.dll",
        u"", true, &parent.GetScanInProgress());
    // This object's path carries no vendor or product id. Its event below names the very same
    // path, so two missing ids must not count as a match.
    auto* pNoIds =
        new CKRNHALScanner(&parent, u"\\\\?\\root#image#0000#{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
                           u"scanlld.dll", u"", true, &parent.GetScanInProgress());
    // The same empty class goes with all events, ignored or not, so it cannot be what tells them
    // apart.
    const GUID classId{};
    struct Event {
        CKRNHALScanner* pScanner;
        DWORD dwType;
        const char16_t* pszName;
    };
    // The first three rows each differ from the arrival that counts in one point: the event type,
    // the product (01b4) or the vendor (f2c5). The others have no ids to compare.
    const Event ignored[] = {
        {pScanner, DBT_DEVICEREMOVECOMPLETE,
         u"\\\\?\\usb#vid_f2c4&pid_01b3#8&2#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"},
        {pScanner, DBT_DEVICEARRIVAL,
         u"\\\\?\\usb#vid_f2c4&pid_01b4#8&2#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"},
        {pScanner, DBT_DEVICEARRIVAL,
         u"\\\\?\\usb#vid_f2c5&pid_01b3#8&2#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"},
        {pScanner, DBT_DEVICEARRIVAL, u""},
        {pNoIds, DBT_DEVICEARRIVAL, u"\\\\?\\root#image#0000#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"},
    };
    test_files::Write(stale, "stale copy");
    for (const Event& event : ignored) {
        event.pScanner->DeviceEvent(event.dwType, event.pszName, classId);
        // Checked after each event, so a wrongly started run is reported with the name that set it
        // off.
        EXPECT_TRUE(test_files::Exists(stale)) << platform::Utf16ToUtf8(event.pszName);
    }
    // The ids are in upper case and the instance part is 8&2 instead of own: vendor and product
    // alone decide, whatever the letter case. The file is looked for right after the call, so the
    // housekeeping must be done when DeviceEvent returns.
    pScanner->DeviceEvent(DBT_DEVICEARRIVAL,
                          u"\\\\?\\USB#VID_F2C4&PID_01B3#8&2#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}",
                          classId);
    EXPECT_FALSE(test_files::Exists(stale));
    // Both objects were given a pointer to the module and are released before it goes out of
    // scope.
    pNoIds->Release();
    pScanner->Release();
}

} // namespace
