// Plugging a simulated scanner, opening and locking scanner objects, and resetting the driver's
// process-wide values around each test.
#include "CoreFixture.h"

#include "lld/core/process/ModuleResources.h"
#include "lld/device/commands/EngineInterface.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "platform/kernel32/clock.h"
#include "platform/usb/backend.h"
#include "testing/stack/ModelScanner.h"

namespace lld_core_tests {

void ResetDriverProcessState() {
    // The whole structure is replaced by a value-initialised one, so a device value added later is
    // reset here too without being named.
    ChangeDeviceValues([](EngineDeviceValues& values) { values = EngineDeviceValues{}; });
    CEngineInterface::ResetProcessState();
    module_resources::SetSupportedSettingsId(IDR_XML_SUPPORTED_SETTINGS);
    module_resources::SetBoardVersion({});
}

void CoreTest::SetUp() {
    ResetDriverProcessState();
    // The device and semaphore time-outs pass in milliseconds should something go astray.
    ASSERT_TRUE(platform::SetClockSpeed(1000));
}

void CoreTest::TearDown() {
    // The event goes before the backend it was made for is detached. An empty path means that no
    // scanner was plugged in, so there is nothing to detach.
    power.reset();
    if (!path.empty()) {
        platform::DetachUsbBackend(path);
    }
    scanner.reset();
    ResetDriverProcessState();
    platform::SetClockSpeed(1);
}

void CoreTest::Plug(WORD productId) {
    static int instance = 0;
    // A test may plug in several scanners in turn; the previous one is detached first, so just one
    // backend of the fixture is attached at a time.
    if (!path.empty()) {
        power.reset();
        platform::DetachUsbBackend(path);
    }
    // The counter is static and runs on across tests, so no path is used twice in a process: the
    // first Plug ends in "&1", the next in "&2".
    const std::string number = std::to_string(++instance);
    path = test_model::ModelInterfacePath(u"7&core&0&" + std::u16string(number.begin(), number.end()));
    scanner = std::make_shared<sim::SimulatedScanner>(productId);
    ASSERT_TRUE(platform::AttachUsbBackend(path, scanner));
    power = std::make_unique<scannersim::ScannerPowerEvent>(path);
    ASSERT_TRUE(power->Set());
}

std::unique_ptr<CScannerLLD> CoreTest::Open(LLDError expected) {
    auto lld = std::make_unique<CScannerLLD>(path);
    // A failed expectation does not stop here, since the object is returned even where an error is
    // expected.
    EXPECT_EQ(lld->OpenScanner(), expected);
    return lld;
}

void CoreTest::Lock(CKRNEngineLLD& lld, LLDError expected, DWORD dwTimeout) {
    EXPECT_EQ(lld.LockScanner(&dwTimeout, sizeof(dwTimeout)), expected);
}

std::vector<std::pair<WORD, WORD>> CoreTest::SleepTimeWrites() {
    std::vector<std::pair<WORD, WORD>> writes;
    for (const sim::CommandRecord& command : scanner->GetTranscript().Commands()) {
        if (command.cdb[0] == 0xE1 && command.cdb[2] == 0x9F && command.dataOut.size() >= 4) {
            // Both values are big-endian: the bytes 00 04 00 1F give a sleep time of 4 and an off
            // time of 31.
            WORD wOff = static_cast<WORD>(command.dataOut[2] << 8 | command.dataOut[3]);
            // The device codes 30 to 59 minutes one higher.
            if (wOff >= 31 && wOff <= 60) {
                // A received 31 is reported as 30 and 60 as 59, while 61 stays 61, so tests
                // compare with the minutes that were asked for.
                --wOff;
            }
            writes.emplace_back(static_cast<WORD>(command.dataOut[0] << 8 | command.dataOut[1]), wOff);
        }
    }
    return writes;
}

} // namespace lld_core_tests
