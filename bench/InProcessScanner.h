// A simulated scanner in this process: attached at a device path of its own, its power event set
// as the HAL service keeps it, its hopper loaded with generated duplex sheets. Unplugged when it
// goes away.
#pragma once

#include <memory>
#include <string>

#include "sim/SimulatedScanner.h"
#include "sim/program/ScannerPowerEvent.h"

namespace bench {

class InProcessScanner {
public:
    // instance: the last part of the device's instance id.
    InProcessScanner(const std::string& instance, unsigned sheets);
    ~InProcessScanner();
    InProcessScanner(const InProcessScanner&) = delete;
    InProcessScanner& operator=(const InProcessScanner&) = delete;

    bool IsPlugged() const { return m_bPlugged; }
    const std::u16string& DevicePath() const { return m_path; }
    sim::SimulatedScanner& Scanner() { return *m_scanner; }

private:
    std::u16string m_path;
    std::shared_ptr<sim::SimulatedScanner> m_scanner;
    std::unique_ptr<scannersim::ScannerPowerEvent> m_power;
    bool m_bPlugged = false;
};

} // namespace bench
