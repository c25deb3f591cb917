// Device changes travel through the platform server to the subscribers of every process of the
// prefix, in the order they were published.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/text/unicode.h"
#include "platform/user32/device_notifications.h"
#include "testing/platform/ServerPeer.h"

namespace {

using namespace std::chrono_literals;
using platform_tests::ServerPeer;

// Publishes device changes from this process and from a peer process, and compares the text that
// both sides collect. Received subscribes when it is constructed, adds one line per change under
// its mutex and wakes WaitFor, which returns a copy of the lines. A subscriber gets only what is
// published after it subscribed, so the tests subscribe before they publish.
constexpr char16_t kImagingClass[] = u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

// Collects what a subscription receives.
class Received {
public:
    Received()
        : m_subscription(platform::SubscribeDeviceChanges([this](const platform::DeviceChange& change) {
              // Held for the append, so WaitFor never copies the list while it changes.
              std::lock_guard<std::mutex> lock(m_mutex);
              m_changes.push_back((change.arrived ? "arrived " : "removed ") +
                                  platform::Utf16ToUtf8(change.interfacePath) + " " +
                                  platform::Utf16ToUtf8(change.classGuid));
              m_changed.notify_all();
          })) {}
    ~Received() { Stop(); }

    void Stop() {
        // Zero marks a subscription already ended, so the destructor can follow an explicit Stop
        // without unsubscribing twice.
        if (m_subscription != 0) {
            platform::UnsubscribeDeviceChanges(m_subscription);
            m_subscription = 0;
        }
    }
    platform::DeviceSubscription Subscription() const { return m_subscription; }

    // What arrived once there are count changes, or after the time limit.
    std::vector<std::string> WaitFor(std::size_t count, std::chrono::milliseconds limit = 20s) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is tested before waiting, so changes that came earlier count. After the
        // limit the caller gets whatever is there, and its comparison shows what is missing.
        m_changed.wait_for(lock, limit, [&] { return m_changes.size() >= count; });
        return m_changes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_changes;
    // Declared last, so the mutex, the condition variable and the list exist before the callback
    // can run.
    platform::DeviceSubscription m_subscription;
};

TEST(DeviceNotificationsTest, ChangesReachSubscribersInOtherProcesses) {
    ServerPeer peer;
    ASSERT_EQ("ok", peer.Run("subscribe"));
    Received here;
    ASSERT_NE(0u, here.Subscription());

    platform::PublishDeviceChange(
        {true, u"\\\\?\\usb#vid_1234&pid_5678#5&1a2b3c4&0&1#{6bdd1fc6}", kImagingClass});
    EXPECT_EQ("change arrived \\\\?\\usb#vid_1234&pid_5678#5&1a2b3c4&0&1#{6bdd1fc6} "
              "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}",
              peer.NextChange().value_or("(none)"));

    ASSERT_EQ("ok", peer.Run("publish removed first {X}"));
    ASSERT_EQ("ok", peer.Run("publish arrived second {X}"));
    const std::vector<std::string> expected{"arrived \\\\?\\usb#vid_1234&pid_5678#5&1a2b3c4&0&1#{6bdd1fc6} "
                                            "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}",
                                            "removed first {X}", "arrived second {X}"};
    // Three changes: the one published here, which comes back to this process too, and the peer's
    // two in their order.
    EXPECT_EQ(expected, here.WaitFor(3));
    EXPECT_EQ("change removed first {X}", peer.NextChange().value_or("(none)"));
    EXPECT_EQ("change arrived second {X}", peer.NextChange().value_or("(none)"));
}

TEST(DeviceNotificationsTest, SubscribersGetOnlyWhatComesWhileTheyAreSubscribed) {
    Received early;
    platform::PublishDeviceChange({true, u"one", kImagingClass});
    // Makes sure that the first change has been delivered before the late subscriber exists.
    ASSERT_EQ(1u, early.WaitFor(1).size());

    Received late;
    early.Stop();
    platform::PublishDeviceChange({false, u"two", kImagingClass});
    EXPECT_EQ(std::vector<std::string>{"removed two {6BDD1FC6-810F-11D0-BEC7-08002BE2092F}"},
              late.WaitFor(1));
    // Asks for a second change that must not come, so this waits the full 100 ms.
    EXPECT_EQ(1u, early.WaitFor(2, 100ms).size()) << "nothing after unsubscribing";
}

} // namespace
