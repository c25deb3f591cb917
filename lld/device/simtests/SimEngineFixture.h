// The command layer bound to a simulated scanner of a chosen product: the scanner is attached at
// a device path of its own with platform::AttachUsbBackend, opened as a USB still-image device and
// bound to a CEngineInterface, so every command travels through the real transport and is
// decoded by the device. Tests check what the host got and what the device's transcript and
// host-sent records show.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lld/device/access/USBDevice.h"
#include "lld/device/commands/EngineInterface.h"
#include "platform/win32.h"
#include "sim/device/SimulatedScanner.h"
#include "testing/support/FakeLogObject.h"

namespace lld_device_simtests {

using Bytes = std::vector<BYTE>;

// The compatible products, by model group.
inline constexpr WORD kGroupAProducts[] = {0x01B3, 0x01CE};
inline constexpr WORD kGroupBProducts[] = {0x01C2, 0x01C7};
inline constexpr WORD kAllProducts[] = {0x01B3, 0x01CE, 0x01C2, 0x01C7, 0x01A9};

// The sense the device set for the CDB of a command, as "key/asc/ascq".
std::string SenseText(const sim::Sense& sense);

class SimEngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh scanner of the product, bound to `engine`; the process-wide state of the command
    // layer starts as at load, and the transcript is empty.
    void Attach(WORD productId);

    sim::SimulatedScanner& Scanner() { return *scanner; }
    // The commands the device decoded since the last ClearTranscript.
    std::vector<sim::CommandRecord> Commands() { return scanner->GetTranscript().Commands(); }
    std::vector<std::string> CommandNames() { return scanner->GetTranscript().CommandNames(); }
    // The last command the device decoded (fails the test when there is none).
    sim::CommandRecord LastCommand();
    // The first CDB bytes of the last command.
    Bytes LastCdb(std::size_t length = 10);
    void ClearTranscript() { scanner->GetTranscript().Clear(); }

    LLDError LastError() { return engine.InterpretSenseData(engine.GetLastSense()); }

    // Tests that provoke a protocol violation on purpose say so; otherwise TearDown expects none.
    bool expectViolations = false;

    testing_support::ScopedFakeLog log;
    std::u16string path;
    std::shared_ptr<sim::SimulatedScanner> scanner;
    CUSBDevice device;
    CEngineInterface engine;

private:
    void Detach();
};

} // namespace lld_device_simtests
