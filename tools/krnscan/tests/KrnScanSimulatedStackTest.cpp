// The stack that --simulate sets up for the way through the HAL: the simulated scanner installed
// as a real installation installs it, so that the HAL service finds the device its own and runs as
// in a real installation, its button thread polling the panel.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "interfaces/KRNIdentifiers.h"
#include "platform/win32.h"
#include "testing/stack/HalServiceRun.h"
#include "tools/krnscan/ScanProgram.h"
#include "tools/scannerstack/StackInstallation.h"

namespace krnscan {
namespace {

constexpr auto kPressLimit = std::chrono::seconds(30);

// The event the button application makes for a press of the SIMPLEX button with function 3.
std::u16string SimplexF3EventName() {
    const std::u16string braced = platform::FormatGuid(CLSID_KRNButtonHardwareInterface);
    return u"Global\\{" + braced.substr(1, braced.size() - 2) + u"}!QL8872 Simulated Scanner!SIMPLEX:F3!2";
}

TEST(KrnScanSimulatedStack, TheServiceOfTheSimulatedScannerRunsItsButtonThread) {
    ScanOptions options;
    options.simulate = true;
    const BuiltPrograms built{KRN_BUILT_SCANNERSIM,
                              KRN_BUILT_SCANLLD,
                              KRN_BUILT_INSTALLER,
                              KRN_BUILT_HALSVC,
                              KRN_BUILT_HALINPROC,
                              KRN_BUILT_RASTERMM,
                              "",
                              ""};
    std::string error;
    const std::unique_ptr<scannerstack::SimulatedScanner> simulated =
        StartSimulatedScanner(options, built, &error);
    ASSERT_NE(simulated, nullptr) << error;
    ASSERT_TRUE(scannerstack::InstallStack(built, simulated->DevicePath(), &error)) << error;
    HANDLE hPressed = CreateEventW(nullptr, FALSE, FALSE, SimplexF3EventName().c_str());
    ASSERT_NE(hPressed, nullptr);
    ASSERT_TRUE(test_halsvc::StartService(u"ZH_0000_0"));
    // Only the service's button thread sets the event; it polls once it has started, which the
    // test cannot see: the press is repeated until the event is set.
    bool bSet = false;
    const auto giveUp = std::chrono::steady_clock::now() + kPressLimit;
    while (!bSet && std::chrono::steady_clock::now() < giveUp) {
        ASSERT_TRUE(simulated->Command("press simplex F3", &error)) << error;
        for (int i = 0; i < 50 && !bSet; ++i) {
            bSet = WaitForSingleObject(hPressed, 0) == WAIT_OBJECT_0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_TRUE(bSet) << "the service polled no button";
    CloseHandle(hPressed);
    scannerstack::StopService();
}

} // namespace
} // namespace krnscan
