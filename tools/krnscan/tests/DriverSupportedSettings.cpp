// DriverSupportedSettings: a simulated scanner started once, the built driver loaded and the scanner opened
// through it, its supported settings kept for every test.
#include "tools/krnscan/tests/DriverSupportedSettings.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/win32.h"
#include "tools/krnscan/ScannerDriver.h"
#include "tools/scannerstack/SimulatedScanner.h"

namespace krnscan {

const std::u16string& DriverSupportedSettings() {
    static const std::u16string document = [] {
        std::string error;
        std::u16string supported;
        const std::unique_ptr<scannerstack::SimulatedScanner> simulated =
            scannerstack::SimulatedScanner::Start(
                {KRN_BUILT_SCANNERSIM, KRN_BUILT_SCANLLD, "krnscan-settings", "5&KRNSET&0&1", {}, ""},
                &error);
        if (simulated == nullptr) {
            ADD_FAILURE() << error;
            return supported;
        }
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
            ADD_FAILURE() << "COM";
            return supported;
        }
        {
            const std::unique_ptr<ScannerDriver> driver = ScannerDriver::Load(KRN_BUILT_SCANLLD, &error);
            EXPECT_NE(driver, nullptr) << error;
            if (driver != nullptr) {
                EXPECT_TRUE(driver->Open(simulated->DevicePath()).Ok());
                EXPECT_TRUE(driver->SupportedSettings(&supported).Ok());
                driver->Close();
            }
        }
        CoUninitialize();
        return supported;
    }();
    return document;
}

} // namespace krnscan
