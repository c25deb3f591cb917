// The control surface through Control of the laid module, against the simulator program: its
// control channel queues key records, loads sheets and reports what the host set on the panel.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "ModuleSession.h"
#include "interfaces/ScanLLDControlCodes.h"

namespace scanlld_module_tests {
namespace {

// Drives buttons, indicator, sensors, feeder controls, counters and display through Control, and
// checks the effect from the other side by asking the simulator. The fixture has already opened
// and locked the scanner, so the tests start with a usable handle. Items are addressed by XPath
// strings built here, and a 32-bit value travels in or out beside them. The steps within a test
// build on each other: queued keys, loaded sheets and colours carry over to the lines below.
const std::u16string kSegment = u"/Scanner/Indicators/List/Item[@ID=\"Segment1\"]";
const std::u16string kAdf = u"/Scanner/DocumentSources/List/Item[@ID=\"ADF\"]";
const std::u16string kPaper = kAdf + u"/Sensors/List/Item[@ID=\"PaperPresentADF\"]";

std::u16string Button(const char16_t* id) {
    return u"/Scanner/Buttons/List/Item[@ID=\"" + std::u16string(id) + u"\"]";
}
std::u16string Control(const char16_t* id) {
    return kAdf + u"/Controls/List/Item[@ID=\"" + std::u16string(id) + u"\"]";
}

class ControlSurfaceModuleTest : public LockedModuleTest {
protected:
    // A code with a 32-bit out: the code, and the value.
    std::pair<LONG, DWORD> Poll(DWORD dwCode, const std::u16string& item) {
        // Starts at a value none of the tests expects, so a call that answers 0 without writing
        // its output can't pass as a polled 0 or 1.
        DWORD dwValue = 0xFFFFFFFF;
        SIZE_T stSize = sizeof(dwValue);
        const LONG lCode = Call(handle, dwCode, &item, false, nullptr, 0, &dwValue, &stSize).lCode;
        return {lCode, dwValue};
    }
    LONG Send(DWORD dwCode, const std::u16string& item, DWORD dwValue) {
        return Call(handle, dwCode, &item, false, &dwValue, sizeof(dwValue)).lCode;
    }
};

TEST_F(ControlSurfaceModuleTest, QueuedKeyRecordsDriveTheButtonAndIndicatorCodes) {
    EXPECT_EQ(Ask("panel 05"), "ok");
    EXPECT_EQ(Ask("key 50"), "ok");
    EXPECT_EQ(Poll(LLD_CC_POLL_BUTTON, Button(u"Button4")), std::make_pair(LONG{0}, DWORD{1}));
    // The first poll used up the key press, so the same button now reads 0.
    EXPECT_EQ(Poll(LLD_CC_POLL_BUTTON, Button(u"Button4")), std::make_pair(LONG{0}, DWORD{0}));
    EXPECT_EQ(Ask("key 90"), "ok");
    // The indicator shows the 05 set on the panel at the start. The key record queued just before
    // must survive this call, as the next one reports it.
    EXPECT_EQ(Poll(LLD_CC_GET_INDICATOR, kSegment), std::make_pair(LONG{0}, DWORD{5}));
    const Outcome buttons = Call(handle, LLD_CC_POLL_BUTTONS, nullptr, true);
    EXPECT_EQ(buttons.lCode, 0);
    EXPECT_NE(buttons.strOut.find(u"<Event Function=\"0\">Long</Event>"), std::u16string::npos);
    EXPECT_NE(buttons.strOut.find(u"Item[@ID=\"Button4\"]"), std::u16string::npos);
    // The event was handed out by the call before, so this one leaves the out string null; bHasOut
    // tells that from an empty text.
    EXPECT_FALSE(Call(handle, LLD_CC_POLL_BUTTONS, nullptr, true).bHasOut);

    EXPECT_EQ(Ask("feed-buttons 0 1"), "ok");
    EXPECT_EQ(Poll(LLD_CC_POLL_BUTTON, Button(u"Button8")), std::make_pair(LONG{0}, DWORD{1}));
}

TEST_F(ControlSurfaceModuleTest, IndicatorControlsCountersSensorAndDisplayActOnTheScanner) {
    // 10 is refused as an invalid value and 7 is taken, so the number read back below can only
    // come from the second call.
    EXPECT_EQ(Send(LLD_CC_SET_INDICATOR, kSegment, 10), 0x8006);
    EXPECT_EQ(Send(LLD_CC_SET_INDICATOR, kSegment, 7), 0);
    EXPECT_EQ(Ask("indicator"), "indicator 87"); // the duplex LED is on: bit 7 with the number

    // With no sheet in the feeder the load answers 7, and the count of 0 shows that no load
    // command got as far as the device.
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, Control(u"Load1"), 1), 7);
    EXPECT_EQ(Ask("count OBJECT POSITION load"), "count 0");
    EXPECT_EQ(Poll(LLD_CC_POLL_SENSOR, kPaper), std::make_pair(LONG{0}, DWORD{0}));
    EXPECT_EQ(Ask("sheets 2"), "ok");
    EXPECT_EQ(Poll(LLD_CC_POLL_SENSOR, kPaper), std::make_pair(LONG{0}, DWORD{1}));
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, Control(u"Load1"), 1), 0);
    EXPECT_EQ(Ask("count OBJECT POSITION load"), "count 1");
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, Control(u"Eject1"), 1), 0);
    EXPECT_EQ(Ask("count OBJECT POSITION unload"), "count 1");
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, Control(u"Lamp1"), 0), 0);
    EXPECT_EQ(Ask("asleep"), "asleep 1");
    EXPECT_EQ(Send(LLD_CC_EXEC_CONTROL, Control(u"Lamp1"), 1), 0);
    EXPECT_EQ(Ask("asleep"), "asleep 0");

    EXPECT_EQ(Send(LLD_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/RollerScanCount", 5), 0x8006);
    EXPECT_EQ(Send(LLD_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/RollerScanCount", 0), 0);
    EXPECT_EQ(Send(LLD_CC_RESET_SCANNER_COUNTER, u"/KRNScanner/ClearRollerScanWarning", 12345), 0);
    const std::string counters = Ask("counters");
    // rfind with position 0 tests for a prefix only. The blank after 12345 makes sure the number
    // ends there, and whatever counters follow are ignored.
    EXPECT_EQ(counters.rfind("counters 0 1 12345 ", 0), 0u) << counters;

    // Two triples of red, green and blue in the ranges 0-31, 0-63 and 0-31. Packed as 5, 6 and 5
    // bits, 0,0,31 gives 1F and 31,63,31 gives FFFF; the simulator names the second triple first.
    std::array<BYTE, 6> colors{0, 0, 31, 31, 63, 31};
    EXPECT_EQ(Call(handle, LLD_CC_SET_LCD_COLORS, nullptr, false, colors.data(), colors.size()).lCode, 0);
    EXPECT_EQ(Ask("colors"), "colors FFFF 1F");
    std::vector<BYTE> image(2560, 1);
    EXPECT_EQ(Call(handle, LLD_CC_WRITE_TO_LCD, nullptr, false, image.data(), image.size()).lCode, 0);
    // A00 is 2560 in hexadecimal, the sum of 2560 bytes of 1.
    EXPECT_EQ(Ask("image"), "image 2560 A00");
    EXPECT_EQ(Call(handle, LLD_CC_LCD_SPLASH).lCode, 0);
    const std::string splash = Ask("image");
    EXPECT_EQ(splash.rfind("image 2560 ", 0), 0u);
    // The splash has the same size as the image written above, so only a different last number
    // proves that the picture was replaced.
    EXPECT_NE(splash, "image 2560 A00");
    EXPECT_EQ(Ask("colors"), "colors FFFF 1F");
}

} // namespace
} // namespace scanlld_module_tests
