// The HAL service installed into the test's prefix as an installation lays it, by the installer
// stand-in (KRN_INSTALLER): the built halsvc (KRN_HALSVC) copied under its instance name into the
// maker's program folder, the driver key's installation values written, and the copy registered
// by running it with its switch. A test binary that includes this defines both. And the service's
// stop at the end of a test.
#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/advapi32/service_manager.h"
#include "platform/text/unicode.h"

extern char** environ;

namespace test_halsvc {

struct Installation {
    std::string driverKey = "0000";
    int instance = 0;
    std::string devicePath;
    bool asService = true; // false: registered as a plain COM local server
    // Built modules the installation lays and registers too (host paths; empty: none).
    std::string inproc;
    std::string rasterMemory;
};

// Where the installer lays the copy.
inline std::u16string CopyPath(const Installation& installation) {
    return u"C:\\Program Files\\Morvaleen\\QL8872\\ZH_" + platform::Utf8ToUtf16(installation.driverKey) +
           u"_" + static_cast<char16_t>(u'0' + installation.instance) + u".exe";
}

// The installer's exit code: 0 when the copy is laid and registered.
inline int Install(const Installation& installation) {
    std::vector<std::string> words = {
        KRN_INSTALLER,     "--device-path",        installation.devicePath,
        "--driver-key",    installation.driverKey, "--hal",
        KRN_HALSVC,        "--instance",           std::to_string(installation.instance),
        "--friendly-name", "QL8872 Test Scanner"};
    if (!installation.asService) {
        words.push_back("--local-server");
    }
    for (const auto& [option, module] : {std::pair{"--inproc", &installation.inproc},
                                         std::pair{"--raster-memory", &installation.rasterMemory}}) {
        if (!module->empty()) {
            words.insert(words.end(), {option, *module});
        }
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "the installer did not start";
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Stops the installed service of that name when it runs and waits (real time, up to limit) for its
// report of SERVICE_STOPPED; the state it last reported, 0 when there is no such service.
inline DWORD StopService(const char16_t* pszName,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE hService =
        hSCM == nullptr ? nullptr : OpenServiceW(hSCM, pszName, SERVICE_STOP | SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    if (hService != nullptr) {
        ControlService(hService, SERVICE_CONTROL_STOP, &status);
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        while (QueryServiceStatus(hService, &status) && status.dwCurrentState != SERVICE_STOPPED &&
               std::chrono::steady_clock::now() < giveUp) {
            ::usleep(10000);
        }
        CloseServiceHandle(hService);
    }
    if (hSCM != nullptr) {
        CloseServiceHandle(hSCM);
    }
    return status.dwCurrentState;
}

} // namespace test_halsvc
