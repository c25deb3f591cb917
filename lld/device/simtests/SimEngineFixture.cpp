// The simulated-engine fixture's set-up and tear-down, and the text of a sense triple.
#include "SimEngineFixture.h"

#include <cstdio>

#include "platform/kernel32/clock.h"
#include "testing/support/LogLevels.h"

namespace lld_device_simtests {

// Gives the key without padding and the other two as two digits, so key 5, code 0x24, qualifier 0
// reads "5/24/00".
std::string SenseText(const sim::Sense& sense) {
    char text[16];
    std::snprintf(text, sizeof(text), "%X/%02X/%02X", sense.key, sense.asc, sense.ascq);
    return text;
}

void SimEngineTest::SetUp() {
    // Every level on, so the command dumps run over the records the device really sends.
    for (const char16_t* feature : {u"Device Driver", u"USB Device", u"Engine Device"}) {
        testing_support::SetFeatureLevels(log.Log(), feature, 7, 0x1F);
    }
    // The device time-outs pass in milliseconds should a command go astray.
    ASSERT_TRUE(platform::SetClockSpeed(1000));
}

void SimEngineTest::TearDown() {
    // Violations are read before Detach drops the scanner and its transcript; the scanner is null
    // when a test attached none.
    if (scanner && !expectViolations) {
        for (const sim::Violation& violation : scanner->GetTranscript().Violations()) {
            ADD_FAILURE() << "protocol violation: " << violation.text;
        }
    }
    Detach();
    CEngineInterface::ResetProcessState();
    platform::SetClockSpeed(1);
}

// Closes the device before its backend goes. Clearing the path makes a second call skip the
// backend, so Attach can call this first and a test can loop over products.
void SimEngineTest::Detach() {
    device.Close();
    if (!path.empty()) {
        platform::DetachUsbBackend(path);
        path.clear();
    }
    scanner.reset();
}

void SimEngineTest::Attach(WORD productId) {
    // Counts up for the whole process, so each attach gets a device path not used before.
    static int instance = 0;
    Detach();
    CEngineInterface::ResetProcessState();
    char16_t pid[8];
    for (int i = 0; i < 4; ++i) {
        // Takes the top hex digit first: 0x01B3 shifts by 12, 8, 4 and 0 to give "01b3".
        pid[i] = u"0123456789abcdef"[(productId >> (12 - 4 * i)) & 0xF];
    }
    const std::string number = std::to_string(++instance);
    path = u"\\\\?\\usb#vid_f2c4&pid_" + std::u16string(pid, 4) + u"#7&sim&0&" +
           std::u16string(number.begin(), number.end()) + u"#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
    scanner = std::make_shared<sim::SimulatedScanner>(productId);
    ASSERT_TRUE(platform::AttachUsbBackend(path, scanner));
    device.SetUniqueName(path);
    ASSERT_TRUE(device.Open(false));
    ASSERT_EQ(device.GetProductId(), productId);
    ASSERT_TRUE(engine.SetDevice(&device));
    // Comes last, so commands sent while opening and binding do not show up in a test's
    // Commands().
    ClearTranscript();
}

sim::CommandRecord SimEngineTest::LastCommand() {
    const std::vector<sim::CommandRecord> commands = Commands();
    if (commands.empty()) {
        ADD_FAILURE() << "the device decoded no command";
        return {};
    }
    return commands.back();
}

Bytes SimEngineTest::LastCdb(std::size_t length) {
    Bytes cdb = LastCommand().cdb;
    // Pads a shorter CDB with zeros and cuts a longer one, so the result compares directly with a
    // full byte list.
    cdb.resize(length);
    return cdb;
}

} // namespace lld_device_simtests
