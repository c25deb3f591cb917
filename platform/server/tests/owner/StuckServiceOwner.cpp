// The owner of a prefix, as a scan program owns the prefix it makes, with a service that does
// not stop when asked, for the platform server's tests.
//   owner     names this process the owner of its prefix (KRN_PREFIX) before anything starts the
//             prefix's server, installs this program as a service there and starts it, says
//             "ok <the service's process id>" (or "fail <what> <error>") and waits to be killed
//   service   the service: a stop leaves it stop-pending for as long as it runs (two minutes)
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/advapi32/administrator_kind.h"
#include "platform/advapi32/service_dispatcher.h"
#include "platform/advapi32/service_manager.h"
#include "platform/core/prefix.h"
#include "platform/core/prefix_owner.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"

namespace {

constexpr char16_t kServiceName[] = u"KrnStuckService";
constexpr auto kLongestRun = std::chrono::minutes(2);
constexpr auto kStartLimit = std::chrono::seconds(60);

SERVICE_STATUS_HANDLE g_status = nullptr;

void Report(DWORD state, DWORD accepted) {
    SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, state, accepted, NO_ERROR, 0, 0, 0};
    SetServiceStatus(g_status, &status);
}

DWORD Handler(DWORD control, DWORD, LPVOID, LPVOID) {
    if (control == SERVICE_CONTROL_STOP) {
        Report(SERVICE_STOP_PENDING, 0); // and stays so: its stop hangs
    }
    return NO_ERROR;
}

void RunService(DWORD, LPWSTR* argv) {
    g_status = RegisterServiceCtrlHandlerExW(argv[0], &Handler, nullptr);
    if (g_status == nullptr) {
        return;
    }
    Report(SERVICE_RUNNING, SERVICE_ACCEPT_STOP);
    std::this_thread::sleep_for(kLongestRun);
    Report(SERVICE_STOPPED, 0);
}

int Fail(const char* what) {
    std::printf("fail %s %lu\n", what, static_cast<unsigned long>(GetLastError()));
    return 1;
}

int Own() {
    std::string error;
    if (!platform::ClaimPrefix(platform::PrefixFolder(), &error)) {
        std::printf("fail claim %s\n", error.c_str());
        return 1;
    }
    // The prefix is this account's installation, as the scan program's is.
    const std::string pinFile = platform::AdministratorPinFile();
    {
        std::ofstream pins(pinFile, std::ios::trunc);
        pins << "user " << ::getuid() << " "
             << platform::AdministratorKindName(platform::AdministratorKind::Elevated) << "\n";
    }
    ::chmod(pinFile.c_str(), 0644); // counted only when nobody else may write it
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return Fail("readlink");
    }
    const std::u16string image =
        u"\"" + platform::ToWindowsPath(std::string(self, static_cast<std::size_t>(length))) + u"\" service";
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) {
        return Fail("manager");
    }
    SC_HANDLE service = CreateServiceW(manager, kServiceName, nullptr, SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (service == nullptr) {
        return Fail("create");
    }
    if (!StartServiceW(service, 0, nullptr)) {
        return Fail("start");
    }
    const auto giveUp = std::chrono::steady_clock::now() + kStartLimit;
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    while (QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                sizeof status, &needed) &&
           status.dwCurrentState != SERVICE_RUNNING && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (status.dwCurrentState != SERVICE_RUNNING) {
        return Fail("running");
    }
    std::printf("ok %lu\n", static_cast<unsigned long>(status.dwProcessId));
    std::fflush(stdout);
    std::this_thread::sleep_for(kLongestRun);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "service") == 0) {
        std::u16string name = kServiceName;
        const SERVICE_TABLE_ENTRYW table[] = {{name.data(), &RunService}, {nullptr, nullptr}};
        return StartServiceCtrlDispatcherW(table) ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "owner") == 0) {
        return Own();
    }
    std::fprintf(stderr, "usage: stuck-service-owner owner|service\n");
    return 2;
}
