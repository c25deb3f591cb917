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
    // Created not signalled, with the access list of the service's event: LocalSystem, the
    // Administrators and authenticated users may wait on it and change its state.
    explicit ScannerPowerEvent(const std::u16string& devicePath);
    ~ScannerPowerEvent();
    ScannerPowerEvent(const ScannerPowerEvent&) = delete;
    ScannerPowerEvent& operator=(const ScannerPowerEvent&) = delete;

    bool IsValid() const { return m_hEvent != nullptr; }
    const std::u16string& Name() const { return m_name; }
    // Arrival and removal of the scanner.
    bool Set();
    bool Reset();

private:
    std::u16string m_name;
    HANDLE m_hEvent = nullptr;
};

} // namespace scannersim
