// Starting and stopping an installed HAL service through the prefix's service manager, as the
// system starts it, waiting in real time for the state it reports.
#pragma once

#include <chrono>
#include <thread>

#include "platform/advapi32/service_manager.h"

namespace test_halsvc {

inline constexpr std::chrono::seconds kServiceStateLimit{30};

// Waits until the service reports the state; false when it did not within the limit.
inline bool WaitForState(SC_HANDLE service, DWORD state) {
    SERVICE_STATUS status{};
    const auto giveUp = std::chrono::steady_clock::now() + kServiceStateLimit;
    while (QueryServiceStatus(service, &status) && status.dwCurrentState != state &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status.dwCurrentState == state;
}

// Starts the service; true once it reports SERVICE_RUNNING.
inline bool StartService(const WCHAR* name) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service =
        scm == nullptr ? nullptr : OpenServiceW(scm, name, SERVICE_START | SERVICE_QUERY_STATUS);
    const bool running =
        service != nullptr && StartServiceW(service, 0, nullptr) && WaitForState(service, SERVICE_RUNNING);
    if (service != nullptr) {
        CloseServiceHandle(service);
    }
    if (scm != nullptr) {
        CloseServiceHandle(scm);
    }
    return running;
}

// Stops the service when it is installed; true once it reports SERVICE_STOPPED, is not there, or
// ended before the stop reached it (its status can no longer be read, or it was not running).
inline bool StopService(const WCHAR* name) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service =
        scm == nullptr ? nullptr : OpenServiceW(scm, name, SERVICE_STOP | SERVICE_QUERY_STATUS);
    bool stopped = true;
    if (service != nullptr) {
        SERVICE_STATUS status{};
        if (ControlService(service, SERVICE_CONTROL_STOP, &status)) {
            stopped = WaitForState(service, SERVICE_STOPPED) || !QueryServiceStatus(service, &status);
        }
        CloseServiceHandle(service);
    }
    if (scm != nullptr) {
        CloseServiceHandle(scm);
    }
    return stopped;
}

} // namespace test_halsvc
