// A simulated scanner plugged into the test's prefix and served, as the tests of the HAL
// service's clients need it: the driver installed, the simulator program started with the
// installer stand-in writing the device's driver key, and the HAL service installed for the
// device the simulator reports. A test binary that includes this defines KRN_SCANLLD_MODULE,
// KRN_SCANNERSIM, KRN_INSTALLER and KRN_HALSVC.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/sim/SimulatorProcess.h"
#include "testing/stack/HalServiceInstall.h"
#include "testing/stack/ModelScanner.h"
#include "testing/stack/ScanLLDModule.h"

namespace test_halsvc {

// The simulator's arguments for a device of that instance whose installation writes the driver
// key: its USB ids, the installer stand-in and the key, then extra.
inline std::vector<std::string> SimulatorArguments(const std::string& instance,
                                                   const std::vector<std::string>& extra,
                                                   const std::string& driverKey = "0000") {
    std::vector<std::string> arguments = {"--pid",        test_model::ModelPidArgument(),
                                          "--instance",   instance,
                                          "--installer",  KRN_INSTALLER,
                                          "--driver-key", driverKey};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// Installs the driver, starts the simulator into *pSimulator and installs the service for the
// device it reports (filled into pInstallation->devicePath). False, with the test failed, when a
// step fails.
inline bool ServeSimulatedScanner(const std::string& instance, const std::vector<std::string>& extra,
                                  Installation* pInstallation,
                                  std::unique_ptr<test_simulator::Simulator>* pSimulator) {
    if (!test_scanlld::Install(KRN_SCANLLD_MODULE)) {
        ADD_FAILURE() << "scanlld.dll is not built";
        return false;
    }
    *pSimulator = std::make_unique<test_simulator::Simulator>(
        KRN_SCANNERSIM, SimulatorArguments(instance, extra, pInstallation->driverKey));
    const std::optional<std::string> ready = (*pSimulator)->ReadyLine();
    if (!ready.has_value()) {
        ADD_FAILURE() << "the simulator did not come up";
        return false;
    }
    pInstallation->devicePath = *ready;
    const int iExit = Install(*pInstallation);
    EXPECT_EQ(iExit, 0) << "the installer failed";
    return iExit == 0;
}

} // namespace test_halsvc
