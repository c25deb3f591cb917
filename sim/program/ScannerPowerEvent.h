// The scanner-power event as the HAL service keeps it for its scanner: a named manual-reset event,
// "Global\KRN_" + the upper-cased device path from "VID_" up to the imaging class with every "&"
// as "_" + "_ON", set while the scanner is present. The driver opens a scanner only while it is set.
#pragma once

#include <string>

#include "platform/winapi/types.h"

namespace scannersim {

// Empty for a path without "VID_" or the imaging class after it.
std::u16string ScannerPowerEventName(const std::u16string& devicePath);

class ScannerPowerEvent {
public:
    // Created not signalled, with the access list the HAL service gives its event (it is the
    // service's event: the simulator stands in for a service that is not there). When a service
    // made it first and this account may only wait on it, it is left to the service: Set and
    // Reset then do nothing and succeed.
    explicit ScannerPowerEvent(const std::u16string& devicePath);
    ~ScannerPowerEvent();
    ScannerPowerEvent(const ScannerPowerEvent&) = delete;
    ScannerPowerEvent& operator=(const ScannerPowerEvent&) = delete;

    bool IsValid() const { return m_hEvent != nullptr || m_bLeftToService; }
    const std::u16string& Name() const { return m_name; }
    // Arrival and removal of the scanner.
    bool Set();
    bool Reset();

private:
    std::u16string m_name;
    HANDLE m_hEvent = nullptr;
    bool m_bLeftToService = false;
};

} // namespace scannersim
