// The button-launch application's stand-in run against buttonhal.dll registered in a prefix: a
// prefix with the model's scanner installed, the test data source where its driver key points, and
// the application started as a process with its output lines read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "buttonhal/moduletests/ButtonHalModule.h"
#include "interfaces/HardwareInterface.h"
#include "platform/text/unicode.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RegistrySeed.h"
#include "testing/platform/ScannerDevices.h"
#include "testing/sim/SimulatorProcess.h"
#include "testing/stack/DriverKeySeed.h"
#include "testing/stack/ModelScanner.h"

namespace buttonhal_module_tests {

inline constexpr char16_t kDataSourcePath[] = u"C:\\Windows\\twain_32\\KRN\\KRNTestDS.ds";
inline constexpr char16_t kJobPath[] = u"C:\\ProgramData\\KRNTestDS\\job.ini";
inline constexpr char16_t kFriendlyName[] = u"Tavro Quillmar 8872";

// A prefix with the model's scanner plugged in and installed by the installer stand-in (driver key
// 0001 with the data source's path), its driver key completed as the HAL service's registration
// leaves it, the test data source where the key points, and buttonhal.dll registered. The scan
// itself runs through the data source, so no simulated device needs to answer: the simulator
// program's devices carry no driver property, which the binding needs.
class ButtonApplication : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::PlugInDevice(scanner_devices::Scanner(1, test_model::kModelUsbIds)));
        test_simulator::Simulator installer(
            KRN_INSTALLER, {"--device-path",
                            platform::Utf16ToUtf8(scanner_devices::ScannerPath(1, test_model::kModelUsbIds)),
                            "--driver-key", "0001", "--twain32", platform::Utf16ToUtf8(kDataSourcePath)});
        ASSERT_EQ(installer.Wait(), 0);
        const std::u16string key = testing_support::DriverKeyPath(u"0001");
        testing_support::SeedString(HKEY_LOCAL_MACHINE, key, u"FriendlyName", kFriendlyName);
        testing_support::SeedString(HKEY_LOCAL_MACHINE, key, u"INPROC_CLSID",
                                    platform::FormatGuid(CLSID_KRNHALQL8872InProc));
        testing_support::SeedString(HKEY_LOCAL_MACHINE, key, u"HAL_CLSID",
                                    platform::FormatGuid(kKRNHALServiceClasses[0]));
        test_files::MakeFolder(u"C:\\Windows\\twain_32\\KRN");
        std::filesystem::copy_file(KRN_TEST_TWAIN_DS, test_files::Host(kDataSourcePath),
                                   std::filesystem::copy_options::overwrite_existing);
        module = std::make_unique<LoadedButtonHal>();
        ASSERT_NE(module->Register, nullptr);
        ASSERT_EQ(module->Register(), S_OK);
        output = test_files::Host(u"C:\\Scans");
        std::filesystem::create_directories(output);
    }
    void TearDown() override {
        SetEnvironmentVariableW(u"KRN_TESTDS_CONFIG", nullptr);
        module.reset();
    }

    // The data source's job for the application's run.
    static void Sheets(int count) {
        test_files::Write(kJobPath, "Sheets=" + std::to_string(count) + "\n");
        SetEnvironmentVariableW(u"KRN_TESTDS_CONFIG", kJobPath);
    }

    std::unique_ptr<test_simulator::Simulator> Start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--out", output, "--size", "240x160"});
        return std::make_unique<test_simulator::Simulator>(KRN_BUTTONAPP, arguments);
    }

    // Its lines until one starts with `until` (that one included), or until it ends.
    static std::vector<std::string> LinesUntil(test_simulator::Simulator& app, const std::string& until) {
        std::vector<std::string> lines;
        for (int i = 0; i < 64; ++i) {
            const std::optional<std::string> line = app.ReadyLine();
            if (!line) {
                break;
            }
            lines.push_back(*line);
            if (line->rfind(until, 0) == 0) {
                break;
            }
        }
        return lines;
    }

    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& entry : lines) {
            if (entry == line) {
                return true;
            }
        }
        return false;
    }

    bool IsPng(int page) const {
        const std::string text = test_files::Read(
            u"C:\\Scans\\page" + std::u16string(1, static_cast<char16_t>(u'0' + page)) + u".png");
        return text.size() > 8 && text.compare(1, 3, "PNG") == 0;
    }

    platform_tests::FreshPrefix prefix;
    std::unique_ptr<LoadedButtonHal> module;
    std::string output;
};

} // namespace buttonhal_module_tests
