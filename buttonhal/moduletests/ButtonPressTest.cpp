// A press on the simulated scanner's panel, through the HAL service's button thread, reaches the
// button-launch application's event and starts its scan: the simulator program serves the scanner
// the service polls (driver key 0000, named as the application's unit), and the application's
// stand-in scans through buttonhal.dll and the test data source.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "buttonhal/moduletests/ButtonApplicationFixture.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/stack/HalServiceRun.h"
#include "testing/stack/ServedScanner.h"

namespace buttonhal_module_tests {
namespace {

constexpr char16_t kServiceName[] = u"ZH_0000_0";
constexpr auto kRealLimit = std::chrono::seconds(30);

class ButtonPress : public ButtonApplication {
protected:
    void SetUp() override {
        ButtonApplication::SetUp();
        test_halsvc::Installation installation;
        ASSERT_TRUE(test_halsvc::ServeSimulatedScanner("8&PRESS&0&1", {}, &installation, &simulator));
        // The service names its button events after its device's friendly name, the application
        // after its unit: the same scanner.
        testing_support::SeedString(HKEY_LOCAL_MACHINE, testing_support::DriverKeyPath(u"0000"),
                                    u"FriendlyName", kFriendlyName);
    }
    void TearDown() override {
        EXPECT_TRUE(test_halsvc::StopService(kServiceName));
        simulator.reset();
        ButtonApplication::TearDown();
    }

    // Waits until the service's button thread reads the device's key events.
    bool ThreadPolls() {
        const std::optional<std::string> before = simulator->Ask("count E0 B2 key event");
        bool unanswered = false;
        const bool polled = platform_tests::WaitUntil(
            [&] {
                const std::optional<std::string> now = simulator->Ask("count E0 B2 key event");
                unanswered = !before || !now;
                return unanswered || (*now != *before && *now != "count 0");
            },
            kRealLimit);
        return polled && !unanswered;
    }

    // The application waits for a press of one sheet's job, and the service's thread polls.
    std::unique_ptr<test_simulator::Simulator> StartWaitingApplication() {
        Sheets(1);
        std::unique_ptr<test_simulator::Simulator> app = Start({"--wait", "60000"});
        EXPECT_EQ(LinesUntil(*app, "waiting").back(), "waiting 19");
        EXPECT_TRUE(test_halsvc::StartService(kServiceName));
        EXPECT_TRUE(ThreadPolls());
        return app;
    }

    std::unique_ptr<test_simulator::Simulator> simulator;
};

TEST_F(ButtonPress, APressThroughTheServiceStartsTheApplicationsScanInItsFeedMode) {
    platform_tests::FastClock clock(10); // poll period 25 ms
    std::unique_ptr<test_simulator::Simulator> app = StartWaitingApplication();
    ASSERT_FALSE(HasFailure());

    // A long press of the DUPLEX button with function 4 shown.
    ASSERT_EQ(simulator->Ask("press duplex long F4"), std::optional<std::string>("ok"));
    const std::vector<std::string> lines = LinesUntil(*app, "done");
    EXPECT_EQ(app->Wait(), 0);
    EXPECT_TRUE(Has(lines, "event DUPLEX F4 configure")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "page 2 sheet 1 side 1 240x160 " + output + "/page2.png"));
    EXPECT_TRUE(Has(lines, "done 2"));
    EXPECT_TRUE(IsPng(1));
    EXPECT_TRUE(IsPng(2));
}

TEST_F(ButtonPress, AShortPressOfTheSimplexButtonScansOneSide) {
    platform_tests::FastClock clock(10);
    std::unique_ptr<test_simulator::Simulator> app = StartWaitingApplication();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(simulator->Ask("press simplex F9"), std::optional<std::string>("ok"));
    const std::vector<std::string> lines = LinesUntil(*app, "done");
    EXPECT_EQ(app->Wait(), 0);
    EXPECT_TRUE(Has(lines, "event SIMPLEX F9")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "done 1"));
}

} // namespace
} // namespace buttonhal_module_tests
