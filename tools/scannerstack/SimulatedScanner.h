// A simulated scanner in a prefix of the program's own: a fresh prefix folder (the program's
// account administers it, as an installation's owner does), the built driver laid into the maker's
// common-files folder as the installation lays it, and the simulator program serving the device
// into the prefix as a child process. Either the installation ties the device to its driver key,
// as a real installation does, and the HAL service installed for it then finds it its own (its
// presence, its scanner-power event, its button thread); or the device stands alone for the
// driver alone, and the simulator keeps its scanner-power event set, as no service will. Going
// away ends the simulator and removes the prefix.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/SimulatorChild.h"

namespace scannerstack {

// A fresh prefix that this process uses from now on, with the built driver laid into it; removed
// when it goes away. It is claimed for this process (platform/core/prefix_owner.h): should the
// process die without removing it, the prefix's server ends its services and removes it.
class OwnPrefix {
public:
    // Null, with a one-line reason, when the folder cannot be made or the driver not laid.
    // name: the start of the folder's name under the temporary folder.
    static std::unique_ptr<OwnPrefix> Make(const std::string& name, const std::string& builtDriver,
                                           std::string* error);
    ~OwnPrefix();
    OwnPrefix(const OwnPrefix&) = delete;
    OwnPrefix& operator=(const OwnPrefix&) = delete;

private:
    OwnPrefix() = default;

    std::string m_folder;
};

// The simulator program serving a scanner into the process's prefix, as a child process whose
// input is a pipe: closing it unplugs the device and ends the simulator.
class SimulatorProcess {
public:
    // instance: the last part of the device's instance id; installer: the installer program that
    // writes the device's driver key, empty for a device that stands alone. Null, with a one-line
    // reason, when the simulator does not start or its device does not come up in time.
    static std::unique_ptr<SimulatorProcess> Start(const std::string& program, const std::string& instance,
                                                   const std::string& installer,
                                                   const std::vector<std::string>& options,
                                                   std::string* error);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    const std::u16string& DevicePath() const { return m_devicePath; }
    // One command of the simulator's control channel; false, with a one-line reason, when the
    // simulator refuses it or does not answer in time.
    bool Command(const std::string& line, std::string* error);

private:
    SimulatorProcess() = default;

    sim::SimulatorChild m_child;
    std::u16string m_devicePath;
};

// Where a simulated scanner comes from: the programs and the device's name.
struct SimulatedScannerSetup {
    std::string simulatorProgram;
    std::string builtDriver;
    // The prefix folder's name start and the last part of the device's instance id.
    std::string prefixName;
    std::string instance;
    // The simulator's own options (its sheets, its serial number, its pace).
    std::vector<std::string> simulatorOptions;
    // The installer program that ties the device to its driver key ("0000") as the device's
    // installation, for the HAL service installed after it; empty: the device stands alone.
    std::string installer;
};

class SimulatedScanner {
public:
    // Null, with a one-line reason, when the prefix cannot be made, the driver not laid or the
    // simulator does not come up in time.
    static std::unique_ptr<SimulatedScanner> Start(const SimulatedScannerSetup& setup, std::string* error);

    const std::u16string& DevicePath() const { return m_simulator->DevicePath(); }
    // One command of the simulator's control channel (SimulatorProcess::Command).
    bool Command(const std::string& line, std::string* error) { return m_simulator->Command(line, error); }

private:
    SimulatedScanner() = default;

    // The simulator ends before its prefix goes.
    std::unique_ptr<OwnPrefix> m_prefix;
    std::unique_ptr<SimulatorProcess> m_simulator;
};

} // namespace scannerstack
