// The button-launch application's stand-in scanning through buttonhal.dll: a feeder job into
// PNG files, a button event's feed mode, and a long press.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "buttonhal/moduletests/ButtonApplicationFixture.h"

namespace buttonhal_module_tests {
namespace {

// Without a wait argument the application scans at once, with no button event. Two sheets scanned
// on one side give two pages, both side 0.
TEST_F(ButtonApplication, ScansTheFeederThroughTheAdapterIntoPngFiles) {
    // The job has to be set before Start, because the application's process receives the
    // environment when it is created.
    Sheets(2);
    std::unique_ptr<test_simulator::Simulator> app = Start({"--mode", "colour"});
    const std::vector<std::string> lines = LinesUntil(*app, "done");
    EXPECT_EQ(app->Wait(), 0);
    EXPECT_TRUE(Has(lines, "adapter " + platform::Utf16ToUtf8(platform::FormatGuid(CLSID_Scanner_QL8872))));
    EXPECT_TRUE(Has(lines, "units Tavro Quillmar 8872"));
    EXPECT_TRUE(Has(lines, "unit Tavro Quillmar 8872"));
    EXPECT_TRUE(Has(lines, "page 1 sheet 1 side 0 240x160 " + output + "/page1.png"));
    EXPECT_TRUE(Has(lines, "page 2 sheet 2 side 0 240x160 " + output + "/page2.png"));
    EXPECT_TRUE(Has(lines, "done 2")) << ::testing::PrintToString(lines);
    // Checks only the PNG signature and that the file has more than 8 bytes, not the image. Page
    // numbers are turned into one digit, so 1 to 9 work.
    EXPECT_TRUE(IsPng(1));
    EXPECT_TRUE(IsPng(2));
}

// The DUPLEX event must select both sides: one sheet gives two pages, side 0 and side 1.
TEST_F(ButtonApplication, AButtonEventStartsTheScanInItsFeedMode) {
    Sheets(1);
    std::unique_ptr<test_simulator::Simulator> app = Start({"--wait", "60000"});
    // OpenEventW opens only events that already exist, so the test waits for the application's
    // waiting line before it looks for them.
    const std::vector<std::string> ready = LinesUntil(*app, "waiting");
    ASSERT_FALSE(ready.empty());
    ASSERT_EQ(ready.back(), "waiting 19");
    // What the HAL service sets for the DUPLEX button with function 1 shown.
    HANDLE event =
        OpenEventW(EVENT_MODIFY_STATE, FALSE,
                   u"Global\\{EA38EA35-9962-47F7-BC4E-4983F809A572}!Tavro Quillmar 8872!DUPLEX:F1!9");
    ASSERT_NE(event, nullptr) << GetLastError();
    EXPECT_TRUE(SetEvent(event));
    CloseHandle(event);
    const std::vector<std::string> lines = LinesUntil(*app, "done");
    EXPECT_EQ(app->Wait(), 0);
    EXPECT_TRUE(Has(lines, "event DUPLEX F1")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "page 1 sheet 1 side 0 240x160 " + output + "/page1.png"));
    EXPECT_TRUE(Has(lines, "page 2 sheet 1 side 1 240x160 " + output + "/page2.png"));
    EXPECT_TRUE(Has(lines, "done 2"));
}

// One sheet through the SIMPLEX event gives a single page, while the configure mark must show up
// on the event line.
TEST_F(ButtonApplication, ALongPressSetsConfigureBeforeItsButtonEvent) {
    Sheets(1);
    std::unique_ptr<test_simulator::Simulator> app = Start({"--wait", "60000", "--mode", "bw"});
    ASSERT_EQ(LinesUntil(*app, "waiting").back(), "waiting 19");
    const std::u16string prefixName = u"Global\\{EA38EA35-9962-47F7-BC4E-4983F809A572}!Tavro Quillmar 8872!";
    // The order of this list matters: Configure must already be set when the button event wakes
    // the application, or the press could be taken for a short one.
    for (const std::u16string& name : {prefixName + u"Configure", prefixName + u"SIMPLEX:F3!2"}) {
        HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
        ASSERT_NE(event, nullptr) << GetLastError();
        EXPECT_TRUE(SetEvent(event));
        CloseHandle(event);
    }
    // Reads on to the done line before waiting for the exit, so the event line and the page count
    // are both in the collected output.
    const std::vector<std::string> lines = LinesUntil(*app, "done");
    EXPECT_EQ(app->Wait(), 0);
    EXPECT_TRUE(Has(lines, "event SIMPLEX F3 configure")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "done 1"));
    EXPECT_TRUE(IsPng(1));
}

} // namespace
} // namespace buttonhal_module_tests
