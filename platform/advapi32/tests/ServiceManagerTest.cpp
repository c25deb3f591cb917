// Services in processes of their own through the platform server: install, start, control, stop and delete, a
// killed service, device, power and session events, and services started by COM activation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/advapi32/service_database.h"
#include "platform/advapi32/service_dispatcher.h"
#include "platform/advapi32/service_events.h"
#include "platform/advapi32/service_manager.h"
#include "platform/core/host_environment.h"
#include "platform/devices/devices.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/RegistrySeed.h"
#include "testing/platform/ScannerDevices.h"
#include "testing/platform/TestFiles.h"

namespace {

// The folder name has a space in it, so a command line that names the program must quote the path,
// as Install does.
constexpr char16_t kFolder[] = u"C:\\Program Files\\Krn Service";
constexpr char16_t kProgram[] = u"C:\\Program Files\\Krn Service\\krntestsvc.exe";

// The path goes unquoted into the service's command line, so a service name used here must hold no
// space. With one file per name, services that run side by side do not mix their lines.
std::u16string ReportPath(std::u16string_view service) {
    return u"C:\\" + std::u16string(service) + u".txt";
}

// The lines of the service's report, once one of them is the line, or after ten seconds.
std::vector<std::string> WaitForLine(std::u16string_view service, const std::string& wanted) {
    // Declared outside the lambda so that the last reading outlives the wait. On a timeout the
    // caller still gets the lines read so far and must look for the wanted one itself.
    std::vector<std::string> lines;
    platform_tests::WaitUntil([&] {
        // Each poll reads the whole file again. Without the clear, lines from earlier polls would
        // pile up and a count of them, as in the device test, would come out too high.
        lines.clear();
        // The report need not exist yet while the service is starting, and then counts as empty.
        const std::string text =
            test_files::Exists(ReportPath(service)) ? test_files::Read(ReportPath(service)) : std::string();
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return std::find(lines.begin(), lines.end(), wanted) != lines.end();
    });
    return lines;
}

// Compares whole lines, so "running" does not match a longer line that contains it.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each test gets a fresh program copy and its own manager handle. Services made by Install belong
// to the fixture, which stops them and closes their handles after the test, so a test must not
// close them itself.
class ServiceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own group counts as administrators for the server it starts.
        platform::SetHostVariable("KRN_ADMIN_GROUP", std::to_string(::getegid()).c_str());
        test_files::MakeFolder(kFolder);
        std::error_code ec;
        // Removing the name first lets a running copy keep its old file, while the new copy
        // becomes a new one. Writing into the executable of a running process would fail. The
        // error is ignored, as the file may not be there.
        std::filesystem::remove(test_files::Host(kProgram), ec); // a copy may still be running
        ASSERT_TRUE(std::filesystem::copy_file(KRN_TEST_SERVICE, test_files::Host(kProgram),
                                               std::filesystem::copy_options::overwrite_existing, ec));
        // Comes after the variable is set and the program is in place, since this is the first
        // call to the service manager. When an assertion here fails, the test body is skipped but
        // TearDown still runs.
        m_manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(m_manager, nullptr);
    }

    // Stops whatever the test left running. The result of the stop is ignored because the service
    // may have stopped already. The wait queries each handle through Status, which expects
    // success, so a handle must go on answering even after DeleteService, as in the first test.
    void TearDown() override {
        for (SC_HANDLE service : m_services) {
            SERVICE_STATUS status{};
            ControlService(service, SERVICE_CONTROL_STOP, &status);
            WaitForState(service, SERVICE_STOPPED);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(m_manager);
    }

    // Creates a demand-start service in a process of its own and hands the handle to m_services.
    // It uses EXPECT because ASSERT cannot be used in a function that returns a value, so callers
    // must check for null themselves.
    SC_HANDLE Install(std::u16string_view name, const std::u16string& options) {
        // For KrnKilled this gives "C:\Program Files\Krn Service\krntestsvc.exe" --report
        // C:\KrnKilled.txt --accept 0x1, with only the program path in quotes.
        const std::u16string image =
            u"\"" + std::u16string(kProgram) + u"\" --report " + ReportPath(name) + u" " + options;
        // The dependency list ends with an empty string: the written \0 closes the name RPCSS and
        // the literal's own terminator closes the list. The null display name and null account ask
        // for the defaults, which the first test reads back.
        SC_HANDLE service =
            CreateServiceW(m_manager, std::u16string(name).c_str(), nullptr, SERVICE_ALL_ACCESS,
                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                           image.c_str(), nullptr, nullptr, u"RPCSS\0", nullptr, nullptr);
        EXPECT_NE(service, nullptr) << GetLastError();
        if (service != nullptr) {
            m_services.push_back(service);
        }
        return service;
    }

    // The record starts zeroed, so a failed query gives state 0, which is none of the service
    // states, and a WaitForState built on it keeps waiting.
    static SERVICE_STATUS_PROCESS Status(SC_HANDLE service) {
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        EXPECT_TRUE(QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                         sizeof status, &needed));
        return status;
    }

    // Polls, so it can miss a state that lasts only a moment. Wait only for states that the
    // service stays in, and check the result, which is false when the time runs out.
    static bool WaitForState(SC_HANDLE service, DWORD state) {
        return platform_tests::WaitUntil([&] { return Status(service).dwCurrentState == state; });
    }

    SC_HANDLE m_manager = nullptr;
    // Filled by Install and closed only in TearDown.
    std::vector<SC_HANDLE> m_services;
};

TEST_F(ServiceManagerTest, InstallsStartsControlsStopsAndDeletesAServiceInItsOwnProcess) {
    // A process the manager did not start cannot dispatch.
    static WCHAR name[] = u"Anything";
    // The null entry ends the table. The service function is empty because it must not be reached:
    // the dispatcher has to fail at once instead of waiting for a service to run.
    const SERVICE_TABLE_ENTRYW table[] = {{name, [](DWORD, LPWSTR*) {}}, {nullptr, nullptr}};
    EXPECT_FALSE(StartServiceCtrlDispatcherW(table));
    EXPECT_EQ(GetLastError(), ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);

    // The mask passed here is the one expected back in dwControlsAccepted once the service runs.
    SC_HANDLE service = Install(u"KrnTestService", u"--accept 0x7");
    ASSERT_NE(service, nullptr);
    // The name differs from the installed one only in case, so this shows that service names are
    // compared without regard to case.
    EXPECT_EQ(CreateServiceW(m_manager, u"krntestservice", nullptr, SERVICE_ALL_ACCESS,
                             SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, kProgram,
                             nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);

    // The database holds it as Windows keeps it, and the configuration reads back in two calls.
    platform::ServiceConfig stored;
    // Reads the database directly and not through the service handle, so the calls below can be
    // compared with what is really stored.
    ASSERT_EQ(platform::ReadServiceConfig(u"KrnTestService", &stored), ERROR_SUCCESS);
    EXPECT_EQ(stored.startType, SERVICE_DEMAND_START);
    EXPECT_EQ(stored.displayName, u"KrnTestService");
    EXPECT_EQ(stored.dependencies, std::vector<std::u16string>{u"RPCSS"});
    // With no account given, a service installed by root runs as LocalSystem. For another user it
    // runs as that user, written with the local-machine prefix, such as .\anna.
    const std::u16string account = ::geteuid() == 0 ? u"LocalSystem" : u".\\" + platform::EffectiveUserName();
    EXPECT_EQ(stored.objectName, account);
    DWORD needed = 0;
    // The first call has no room at all and only reports the size, which the second call then gets
    // as its buffer.
    EXPECT_FALSE(QueryServiceConfigW(service, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The strings of the configuration are pointers into this buffer, so it must live as long as
    // config is read.
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    ASSERT_TRUE(QueryServiceConfigW(service, config, needed, &needed));
    EXPECT_EQ(std::u16string(config->lpBinaryPathName), stored.imagePath);
    EXPECT_EQ(std::u16string(config->lpServiceStartName), account);
    // The dependency list holds several strings in a row. Building a string from the pointer stops
    // at the first terminator, so this compares the first entry only; the whole list was checked
    // in stored.
    EXPECT_EQ(std::u16string(config->lpDependencies), u"RPCSS");

    SERVICE_STATUS status{};
    EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_EQ(Status(service).dwCurrentState, SERVICE_STOPPED);

    // The manager puts the service name in front of the caller's arguments. One argument therefore
    // arrives as two, which the report shows as "main 2 KrnTestService alpha".
    LPCWSTR arguments[] = {u"alpha"};
    ASSERT_TRUE(StartServiceW(service, 1, arguments)) << GetLastError();
    // Waits for the later line and then looks for the earlier one in the same reading.
    EXPECT_TRUE(Has(WaitForLine(u"KrnTestService", "running"), "main 2 KrnTestService alpha"));
    // The report line and the manager's state reach the test by different ways, so the state is
    // awaited too before it is checked and controls are sent.
    ASSERT_TRUE(WaitForState(service, SERVICE_RUNNING));
    const SERVICE_STATUS_PROCESS running = Status(service);
    EXPECT_NE(running.dwProcessId, 0u);
    EXPECT_NE(running.dwProcessId, static_cast<DWORD>(::getpid()));
    EXPECT_EQ(running.dwControlsAccepted, 0x7u);
    EXPECT_FALSE(StartServiceW(service, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);

    // Each control answers once the handler has, with the status it left.
    struct Case {
        // The control is sent to the service as the previous row left it, so the rows must keep
        // their order: continue needs the pause before it.
        DWORD control;
        bool succeeds;
        // The last error after the call. Rows that succeed expect 0, so a success must not touch
        // it.
        DWORD error;
        DWORD state;
    };
    // Control 200 is in the range 128 to 255 that Windows leaves to services, and its failure
    // comes back as error 1234 with the service still running. The parameter change is refused
    // because the mask 0x7 does not accept it. A device event is no control that a caller may
    // send, so it is an invalid parameter.
    const Case cases[] = {
        {SERVICE_CONTROL_PAUSE, true, 0, SERVICE_PAUSED},
        {SERVICE_CONTROL_CONTINUE, true, 0, SERVICE_RUNNING},
        {SERVICE_CONTROL_INTERROGATE, true, 0, SERVICE_RUNNING},
        {200, false, 1234, SERVICE_RUNNING},
        {SERVICE_CONTROL_PARAMCHANGE, false, ERROR_INVALID_SERVICE_CONTROL, SERVICE_RUNNING},
        {SERVICE_CONTROL_DEVICEEVENT, false, ERROR_INVALID_PARAMETER, SERVICE_RUNNING},
    };
    for (const Case& c : cases) {
        // Clears what an earlier row left, or a successful row would see the error of the row
        // before.
        SetLastError(0);
        EXPECT_EQ(ControlService(service, c.control, &status) != FALSE, c.succeeds) << c.control;
        EXPECT_EQ(GetLastError(), c.error) << c.control;
        EXPECT_EQ(Status(service).dwCurrentState, c.state) << c.control;
    }

    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    // The call may return before the service has finished stopping, so both states are right here
    // and the final one is awaited below.
    EXPECT_TRUE(status.dwCurrentState == SERVICE_STOP_PENDING || status.dwCurrentState == SERVICE_STOPPED);
    ASSERT_TRUE(WaitForState(service, SERVICE_STOPPED));
    EXPECT_EQ(Status(service).dwWin32ExitCode, NO_ERROR);
    EXPECT_TRUE(Has(WaitForLine(u"KrnTestService", "stopped"), "control 1 0"));

    EXPECT_TRUE(DeleteService(service));
    // The service's own handle is still open at this point, yet the name and its registry key must
    // already be gone.
    EXPECT_EQ(OpenServiceW(m_manager, u"KrnTestService", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_FALSE(platform::ServiceKeyExists(u"KrnTestService"));
}

// The stop-only mask 0x1 makes the pause fail with an invalid control, although the same pause
// succeeds with 0x7 in the first test.
TEST_F(ServiceManagerTest, AKilledServiceReadsAsStoppedAndStartsAgain) {
    SC_HANDLE service = Install(u"KrnKilled", u"--accept 0x1");
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(StartServiceW(service, 0, nullptr)) << GetLastError();
    ASSERT_TRUE(WaitForState(service, SERVICE_RUNNING));
    SERVICE_STATUS status{};
    EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_PAUSE, &status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_CONTROL);

    // The process id has to be read before the kill, since a stopped service reports 0.
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, Status(service).dwProcessId);
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(TerminateProcess(process, 9));
    // Waiting on the process itself means that a single Status call must then show the death, with
    // no further polling.
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    CloseHandle(process);
    const SERVICE_STATUS_PROCESS killed = Status(service);
    EXPECT_EQ(killed.dwCurrentState, SERVICE_STOPPED);
    // The manager reports its own error for a process that ended without reporting a stop, and not
    // the exit code 9 given to TerminateProcess.
    EXPECT_EQ(killed.dwWin32ExitCode, ERROR_PROCESS_ABORTED);
    EXPECT_EQ(killed.dwProcessId, 0u);
    EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);

    EXPECT_TRUE(StartServiceW(service, 0, nullptr)) << GetLastError();
    // Waits for the state and not for the report, which may still hold "running" from the first
    // run.
    EXPECT_TRUE(WaitForState(service, SERVICE_RUNNING));
}

TEST_F(ServiceManagerTest, DeviceChangesReachOnlyTheServicesRegisteredForTheirClass) {
    SC_HANDLE service = Install(u"KrnDevices", u"--accept 0x1");
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(StartServiceW(service, 0, nullptr));
    // A device change raised before the service is up would not reach it, and the test would then
    // wait in vain for its lines.
    WaitForLine(u"KrnDevices", "running");

    platform::DeviceRecord other = scanner_devices::Scanner(2);
    constexpr GUID kOtherClass = {0x5A1E0D31, 0, 0, {0, 0, 0, 0, 0, 0, 0, 9}};
    // Turns a scanner record into a different device: the class and the interface both change, so
    // nothing ties it to the scanners any more.
    other.instanceId = u"USB\\VID_1234&PID_0001\\7&0&1";
    other.setupClass = kOtherClass;
    other.interfaces = {platform::DeviceInterface{kOtherClass, u""}};
    // The foreign device goes first, so a notice wrongly sent for it has time to show before the
    // scanner's removal is reported.
    ASSERT_TRUE(platform::PlugInDevice(other));
    ASSERT_TRUE(platform::PlugInDevice(scanner_devices::Scanner(1)));
    ASSERT_TRUE(platform::UnplugDevice(scanner_devices::Scanner(1).instanceId));
    const std::string path = platform::Utf16ToUtf8(scanner_devices::ScannerPath(1));
    // The removal is the last event raised, so waiting for it should give a reading that holds the
    // arrival too. 32768 is DBT_DEVICEARRIVAL and 32772 is DBT_DEVICEREMOVECOMPLETE.
    const std::vector<std::string> lines = WaitForLine(u"KrnDevices", "device 32772 " + path);
    EXPECT_TRUE(Has(lines, "device 32768 " + path));
    EXPECT_TRUE(Has(lines, "device 32772 " + path));
    std::size_t devices = 0;
    for (const std::string& line : lines) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        devices += line.rfind("device ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(devices, 2u); // nothing of the other class
}

TEST_F(ServiceManagerTest, PowerAndSessionEventsReachTheServicesThatAcceptThem) {
    // 0xE7 includes SERVICE_ACCEPT_POWEREVENT (0x40) and SERVICE_ACCEPT_SESSIONCHANGE (0x80); the
    // other service accepts only the stop.
    SC_HANDLE listening = Install(u"KrnListening", u"--accept 0xE7");
    SC_HANDLE deaf = Install(u"KrnDeaf", u"--accept 0x1");
    ASSERT_TRUE(listening != nullptr && deaf != nullptr);
    ASSERT_TRUE(StartServiceW(listening, 0, nullptr));
    ASSERT_TRUE(StartServiceW(deaf, 0, nullptr));
    WaitForLine(u"KrnListening", "running");
    WaitForLine(u"KrnDeaf", "running");
    // Both must be running first. Otherwise a count of one could mean merely that the second
    // service was not up yet.
    ASSERT_TRUE(WaitForState(listening, SERVICE_RUNNING) && WaitForState(deaf, SERVICE_RUNNING));

    DWORD services = 0;
    EXPECT_EQ(platform::RaisePowerEvent(PBT_APMSUSPEND, &services), ERROR_SUCCESS);
    EXPECT_EQ(services, 1u);
    EXPECT_EQ(platform::RaiseSessionChange(WTS_SESSION_LOCK, 3, &services), ERROR_SUCCESS);
    EXPECT_EQ(services, 1u);
    // The administrator's command raises them the same way.
    const std::string command = std::string(KRN_RAISE_EVENT) + " power 18 >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);

    // The command's event was raised last, so its line is the one to wait for. In "control 13 4"
    // the 13 is SERVICE_CONTROL_POWEREVENT and the 4 is PBT_APMSUSPEND; in "session 7 3" the 7 is
    // WTS_SESSION_LOCK and the 3 is the session passed in.
    const std::vector<std::string> heard = WaitForLine(u"KrnListening", "control 13 18");
    EXPECT_TRUE(Has(heard, "control 13 4"));
    EXPECT_TRUE(Has(heard, "session 7 3"));
    EXPECT_TRUE(Has(heard, "control 13 18"));
    // The line "running" is already in this report, so the wait returns at once with what has been
    // written so far.
    for (const std::string& line : WaitForLine(u"KrnDeaf", "running")) {
        EXPECT_TRUE(line.rfind("control 13", 0) != 0 && line.rfind("session", 0) != 0) << line;
    }
    EXPECT_EQ(platform::RaisePowerEvent(PBT_APMSUSPEND, &services), ERROR_SUCCESS);
    EXPECT_EQ(platform::RaiseSessionChange(WTS_SESSION_LOCK, 3, &services), ERROR_SUCCESS);
}

TEST_F(ServiceManagerTest, ActivatingAClassWhoseAppIdNamesAServiceStartsThatService) {
    const std::u16string clsid = u"{5A1E0D41-0000-0000-0000-000000000001}";
    const std::u16string appId = u"{5A1E0D42-0000-0000-0000-000000000002}";
    SC_HANDLE service = Install(u"KrnComService", u"--accept 0x1 --com " + clsid);
    ASSERT_NE(service, nullptr);
    // These two values form the chain that activation follows: the class names its AppID, and the
    // AppID's LocalService names the service. The test itself never starts the service.
    testing_support::SeedString(HKEY_CLASSES_ROOT, u"CLSID\\" + clsid, u"AppID", appId);
    testing_support::SeedString(HKEY_CLASSES_ROOT, u"AppID\\" + appId, u"LocalService", u"KrnComService");

    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    CLSID parsed{};
    ASSERT_TRUE(SUCCEEDED(CLSIDFromString(clsid.c_str(), &parsed)));
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(parsed, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    // Asked once without waiting: when activation returns, the service must already be running.
    EXPECT_EQ(Status(service).dwCurrentState, SERVICE_RUNNING);
    // The failed expectation above does not end the test, so the pointer may be null. The object
    // has to be released before COM is shut down.
    if (object != nullptr) {
        object->Release();
    }
    CoUninitialize();
}

} // namespace
