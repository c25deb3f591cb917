// The stop of an installed service at the end of a test or a benchmark run, as its installation's
// owner stops it through the service manager.
#pragma once

#include <unistd.h>

#include <chrono>

#include "platform/advapi32/service_manager.h"
#include "platform/win32.h"

namespace test_halsvc {

// Stops the service of that name when it runs and waits (real time, up to limit) for its report
// of SERVICE_STOPPED; the state it last reported, 0 when there is no such service.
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
