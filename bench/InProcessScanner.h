// A simulated scanner in this process: attached at a device path of its own, its power event set
// as the HAL service keeps it, its hopper loaded with duplex sheets of the pattern. Unplugged when
// it goes away.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/device/SimulatedScanner.h"
#include "sim/program/ScannerPowerEvent.h"

namespace bench {

// The job's sheets into the hopper: generated ones without windows, else drawn for the two main
// windows beforehand (see InProcessScanner).
void LoadJobSheets(sim::SimulatedScanner& scanner, unsigned sheets,
                   const std::vector<sim::ReceivedWindow>& windows);

class InProcessScanner {
public:
    // instance: the last part of the device's instance id. Without windows the sheets are the
    // simulator's generated ones, drawn when each is fed; with the main windows of the job they are
    // drawn for those windows beforehand, so that the reads of the job do not include the drawing
    // (which a real scanner does in its own hardware).
    InProcessScanner(const std::string& instance, unsigned sheets,
                     const std::vector<sim::ReceivedWindow>& windows = {});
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
