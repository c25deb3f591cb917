// Installing the stack for a simulated scanner through the installer, laying the panel, and stopping the
// installed service.
#include "tools/scannerstack/StackInstallation.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/advapi32/service_manager.h"
#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "sim/SimulatorChild.h"
#include "tools/standins/installer/ServerModuleInstaller.h"

namespace scannerstack {
namespace {

// Real time the installation (which registers the service) and the service's stop may take.
constexpr std::chrono::milliseconds kInstallLimit = std::chrono::seconds(60);
constexpr auto kStopLimit = std::chrono::seconds(20);
// StopService finds the service by this name alone, so it has to agree with the driver key "0000"
// and the instance "0" that InstallStack hands the installer.
constexpr char16_t kServiceName[] = u"ZH_0000_0";

// Puts the panel into the folder of kInProcHalPath, translated to a host path, under a fixed name
// whatever the built file is called. A panel already there is overwritten.
bool LayPanel(const std::string& builtPanel, std::string* error) {
    const std::filesystem::path target =
        std::filesystem::path(platform::ToHostPath(kInProcHalPath)).parent_path() / "cfgpanel.dll";
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    // The copy is tried only when the folder stands; otherwise it would reset ec and the message
    // would lose the first cause.
    if (ec || !std::filesystem::copy_file(builtPanel, target,
                                          std::filesystem::copy_options::overwrite_existing, ec)) {
        *error = "the panel " + builtPanel + " cannot be laid into the prefix: " + ec.message();
        return false;
    }
    return true;
}

} // namespace

// Runs the installer as a child process and waits for its exit before the panel is laid. The error
// text comes from the step that failed: the child's start, its exit code or the panel's copy.
bool InstallStack(const BuiltStack& built, const std::u16string& devicePath, std::string* error) {
    sim::SimulatorChild installer;
    std::vector<std::string> arguments = {"--device-path",   platform::Utf16ToUtf8(devicePath),
                                          "--driver-key",    "0000",
                                          "--hal",           built.service,
                                          "--instance",      "0",
                                          "--friendly-name", "QL8872 Simulated Scanner",
                                          "--raster-memory", built.rasterMemory,
                                          "--inproc",        built.inproc,
                                          "--device-list"};
    // Added only when there is a data source, so that the option never goes out with an empty
    // value.
    if (!built.dataSource.empty()) {
        arguments.insert(arguments.end(), {"--twain-ds", built.dataSource});
    }
    if (!installer.Start(built.installer, arguments, error)) {
        return false;
    }
    // The installer is sent no commands; its input is closed before the wait.
    installer.CloseInput();
    const int iExit = installer.Wait(kInstallLimit);
    if (iExit != 0) {
        *error =
            "the stack could not be installed into the prefix (installer exit " + std::to_string(iExit) + ")";
        return false;
    }
    // Without a panel the installation is complete here. When laying one fails, the result is
    // false but what the installer did stays in place.
    return built.panel.empty() || LayPanel(built.panel, error);
}

// Reports nothing to the caller: a service that cannot be opened or refuses the stop is left as it
// is, without a wait.
void StopService() {
    SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    // Stopping needs the first right, the polling below the second.
    SC_HANDLE hService =
        hSCM != nullptr ? OpenServiceW(hSCM, kServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS) : nullptr;
    if (hService != nullptr) {
        SERVICE_STATUS status{};
        if (ControlService(hService, SERVICE_CONTROL_STOP, &status)) {
            // An accepted stop request does not mean the service has ended, so its state is polled
            // until it is stopped, the query fails or the limit passes. The steady clock keeps a
            // change of the system time from stretching or cutting the wait.
            const auto giveUp = std::chrono::steady_clock::now() + kStopLimit;
            while (QueryServiceStatus(hService, &status) && status.dwCurrentState != SERVICE_STOPPED &&
                   std::chrono::steady_clock::now() < giveUp) {
                Sleep(10);
            }
        }
        CloseServiceHandle(hService);
    }
    if (hSCM != nullptr) {
        CloseServiceHandle(hSCM);
    }
}

} // namespace scannerstack
