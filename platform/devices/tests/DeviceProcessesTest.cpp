// The device database is the prefix's: devices plugged in by this process are what a child
// process of the prefix enumerates, in order, with their nodes and driver keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/devices/devices.h"
#include "platform/kernel32/process/processes.h"
#include "platform/kernel32/sync/waits.h"
#include "testing/platform/DeviceChangeLog.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/HelperProgram.h"
#include "testing/platform/RegistrySeed.h"
#include "testing/platform/ScannerDevices.h"

namespace {

using scanner_devices::Scanner;

class DeviceProcessesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test_helper::Install()) << "platform_test_helper is not built"; }

    // Runs the helper with the arguments and answers its exit code.
    static DWORD RunHelper(const std::u16string& arguments) {
        std::u16string commandLine = u"\"" + std::u16string(test_helper::kProgram) + u"\" " + arguments;
        STARTUPINFOW startup{};
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                            nullptr, &startup, &info)) {
            ADD_FAILURE() << "the helper did not start: " << GetLastError();
            return 0xFFFFFFFF;
        }
        EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
        DWORD code = 0xFFFFFFFF;
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
        return code;
    }

    // What the helper enumerates, one line per present scanner interface.
    static std::vector<std::string> EnumerateInChild() {
        EXPECT_EQ(RunHelper(u"devices C:\\devices.txt"), 0u) << "the helper's walk failed";
        return test_helper::ReportLines(u"C:\\devices.txt");
    }

private:
    platform_tests::FreshPrefix m_prefix;
};

std::string Line(int n, const char* friendlyName, ULONG status = DN_DRIVER_LOADED | DN_STARTED,
                 ULONG problem = 0) {
    return "\\\\?\\usb#vid_1234&pid_5678#5&1a2b3c4&0&" + std::to_string(n) +
           "#{6bdd1fc6-810f-11d0-bec7-08002be2092f}|" + std::to_string(status) + "|" +
           std::to_string(problem) + "|" + friendlyName + "|USB\\VID_1234&PID_5678&REV_0100";
}

TEST_F(DeviceProcessesTest, AnotherProcessEnumeratesWhatThisOnePluggedIn) {
    EXPECT_TRUE(EnumerateInChild().empty());

    const std::u16string classKey = scanner_devices::kClassKey;
    testing_support::SeedString(HKEY_LOCAL_MACHINE, classKey + u"\\0003", u"FriendlyName",
                                u"Tavro Quillmar 8872");
    testing_support::SeedString(HKEY_LOCAL_MACHINE, classKey + u"\\0001", u"FriendlyName",
                                u"Tavro Quillmar 8872 #2");
    platform::DeviceRecord stopped = Scanner(1);
    stopped.status = DN_DRIVER_LOADED | DN_HAS_PROBLEM;
    stopped.problem = CM_PROB_FAILED_START;
    ASSERT_TRUE(platform::PlugInDevice(Scanner(3)));
    ASSERT_TRUE(platform::PlugInDevice(stopped));
    EXPECT_EQ(EnumerateInChild(),
              (std::vector<std::string>{Line(3, "Tavro Quillmar 8872"),
                                        Line(1, "Tavro Quillmar 8872 #2", DN_DRIVER_LOADED | DN_HAS_PROBLEM,
                                             CM_PROB_FAILED_START)}));

    ASSERT_TRUE(platform::UnplugDevice(Scanner(3).instanceId));
    EXPECT_EQ(EnumerateInChild(),
              (std::vector<std::string>{Line(1, "Tavro Quillmar 8872 #2", DN_DRIVER_LOADED | DN_HAS_PROBLEM,
                                             CM_PROB_FAILED_START)}));
}

TEST_F(DeviceProcessesTest, RemovalByAnotherProcessIsAnnouncedHere) {
    platform_tests::DeviceChangeLog log;
    ASSERT_TRUE(platform::PlugInDevice(Scanner(1)));
    EXPECT_EQ(RunHelper(u"unplug USB\\VID_1234&PID_5678\\5&1A2B3C4&0&1"), 0u);
    EXPECT_EQ(RunHelper(u"unplug USB\\VID_1234&PID_5678\\5&1A2B3C4&0&1"), 1u); // not plugged in any more

    const std::vector<platform::DeviceChange> changes = log.WaitFor(2);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].arrived);
    EXPECT_FALSE(changes[1].arrived);
    EXPECT_EQ(changes[1].interfacePath, scanner_devices::ScannerPath(1));
    EXPECT_TRUE(scanner_devices::PresentScannerPaths().empty());
}

} // namespace
