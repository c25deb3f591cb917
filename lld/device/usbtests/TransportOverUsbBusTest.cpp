// The command transport over the simulated scanner on the emulated USB bus, which behaves as a
// real pipe: a data phase that times out leaves the device's answer on the pipe or the device
// waiting for data, and only pipe resets that reach an idle pipe and the device itself let the
// next commands work.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "interfaces/ScanLLDResults.h"
#include "lld/device/access/USBDevice.h"
#include "lld/device/commands/EngineInterface.h"
#include "platform/win32.h"
#include "sim/device/SimulatedScanner.h"
#include "testing/stack/ModelScanner.h"
#include "testing/support/FakeLogObject.h"
#include "testing/usbbus/EmulatedUsbBus.h"

namespace {

using testing_usbbus::EmulatedDevice;
using testing_usbbus::EmulatedUsbBus;

// A failing data phase waits this long; every other command has the device's usual time-out.
constexpr DWORD kShortTimeout = 1000;
constexpr DWORD kUsualTimeout = 10000;

class TransportOverUsbBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus = EmulatedUsbBus::Instance();
        ASSERT_NE(bus, nullptr) << "the emulated USB bus needs the test to run under umockdev-wrapper";
        static unsigned next = 2;
        EmulatedDevice plugged = test_model::ModelBusDevice();
        plugged.serial = "TRANSPORT" + std::to_string(next);
        plugged.address = next;
        plugged.port = next;
        ++next;
        scanner = std::make_shared<sim::SimulatedScanner>(test_model::kModelUsbIds.productId);
        ASSERT_TRUE(bus->Plug(plugged, scanner));
        device.SetUniqueName(bus->InterfacePath());
        ASSERT_TRUE(device.Open(true));
        ASSERT_TRUE(engine.SetDevice(&device));
        ASSERT_TRUE(engine.Inquiry(&inquiry));
        scanner->GetTranscript().Clear();
    }

    void TearDown() override {
        for (const sim::Violation& violation : scanner->GetTranscript().Violations()) {
            if (violation.text.rfind(expectedViolation, 0) != 0 || expectedViolation.empty()) {
                ADD_FAILURE() << "protocol violation: " << violation.text;
            }
        }
        device.Close();
        bus->Unplug();
        CEngineInterface::ResetProcessState();
    }

    // The commands after a failure: each answers as the device means it, at the first try.
    void ExpectGoodCommands() {
        for (int i = 0; i < 3; ++i) {
            InquiryData again{};
            ASSERT_TRUE(engine.Inquiry(&again)) << "command " << i;
            EXPECT_EQ(std::memcmp(&again, &inquiry, sizeof inquiry), 0) << "command " << i;
            EXPECT_TRUE(engine.TestUnitReady()) << "command " << i;
        }
        EXPECT_EQ(bus->RefusedResets(), 0u);
    }

    testing_support::ScopedFakeLog log;
    EmulatedUsbBus* bus = nullptr;
    std::shared_ptr<sim::SimulatedScanner> scanner;
    CUSBDevice device;
    CEngineInterface engine;
    InquiryData inquiry{};
    // The one the device may record (its start): the recovery after a failed data phase never reads
    // that command's status, and the device drops it at the next command block.
    std::string expectedViolation;
};

TEST_F(TransportOverUsbBusTest, ADataInPhaseThatTimesOutIsFollowedByGoodCommands) {
    // The device's answer stops before its first packet, longer than the host waits.
    bus->SetNextInPause(0);
    expectedViolation = "command block while 16 bytes of the last answer are unread";
    engine.SetTimeout(kShortTimeout);
    InquiryData lost{};
    EXPECT_FALSE(engine.Inquiry(&lost));
    engine.SetTimeout(kUsualTimeout);
    ExpectGoodCommands();
}

// A data phase that the bus ends with an error while the scanner is still there: a stall (that
// only its clear-halt lifts), babble (a packet larger than the endpoint's) and a transaction error.
// The command fails as one the scanner cannot be reached for, since the device's sense names no
// reason, and the answer it had begun does not reach the commands after it.
class FailedDataInPhaseTest : public TransportOverUsbBusTest,
                              public ::testing::WithParamInterface<EmulatedUsbBus::Fault> {};

TEST_P(FailedDataInPhaseTest, FailsAsUnreachableAndIsFollowedByGoodCommands) {
    bus->SetNextInFault(GetParam());
    expectedViolation = "command block while ";
    InquiryData lost{};
    EXPECT_FALSE(engine.Inquiry(&lost));
    EXPECT_EQ(engine.InterpretSenseData(engine.GetLastSense()), LLD_CANNOT_CONNECT);
    ExpectGoodCommands();
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedDataInPhaseTest,
                         ::testing::Values(EmulatedUsbBus::Fault::Stall, EmulatedUsbBus::Fault::Babble,
                                           EmulatedUsbBus::Fault::Error));

TEST_F(TransportOverUsbBusTest, ADataOutPhaseThatTimesOutIsFollowedByGoodCommands) {
    // The command block goes; the device takes none of the data behind it.
    bus->HoldNextOut(1);
    engine.SetTimeout(kShortTimeout);
    const ClockData clock{126, 12, 17, 9, 30, 0, {}};
    EXPECT_FALSE(engine.SetTime(&clock));
    engine.SetTimeout(kUsualTimeout);
    ExpectGoodCommands();
}

} // namespace
