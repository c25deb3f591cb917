// The holder's protocol: what a call fetched stays alive until the call returns, a withdrawal
// waits for such calls, and a function trace never keeps a withdrawn object.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/log/FuncTrace.h"
#include "support/log/LogClient.h"
#include "support/log/LogLine.h"
#include "testing/platform/BlockedThread.h"
#include "testing/platform/FastClock.h"
#include "testing/support/FakeLogObject.h"
#include "testing/support/LogLevels.h"

namespace {

using testing_support::FakeLogObject;

// Holds every line inside LogEntry until it is let go.
class HoldingLog : public FakeLogObject {
public:
    void LogEntry(LogEntryClass level, DWORD processId, DWORD threadId, const WCHAR* timeStamp,
                  const WCHAR* feature, const WCHAR* message) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_inside;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_letGo; });
        --m_inside;
        lock.unlock();
        FakeLogObject::LogEntry(level, processId, threadId, timeStamp, feature, message);
    }
    void WaitInside() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_inside > 0; });
    }
    void LetGo() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_inside = 0;
    bool m_letGo = false;
};

class CHoldSample : public CLogClient {
public:
    CHoldSample() : CLogClient(u"Hold Sample") {}

    void Info(const WCHAR* pszText) { KRN_LOG_INFO(*this, u"%s", pszText); }
    void Traced() {
        CFuncTraceHolder trace(BeginFuncTrace(*this, u"CHoldSample::Traced"));
        Info(u"inside");
    }
};

void SetSampleLevels(DWORD dwLevel) {
    FakeLogObject scratch;
    testing_support::SetFeatureLevels(scratch, u"Hold Sample", dwLevel, 0);
}

class LogObjectHoldTest : public ::testing::Test {
protected:
    void SetUp() override { SetSampleLevels(4); }
    void TearDown() override {
        EXPECT_TRUE(GetProcessLogObject()->Withdraw(GetProcessLogObject()->Get(), 1000));
    }
};

TEST_F(LogObjectHoldTest, AWithdrawalWaitsForTheCallThatHadFetchedTheObject) {
    HoldingLog log;
    GetProcessLogObject()->Set(&log);
    std::thread logger([] { CHoldSample().Info(u"in flight"); });
    log.WaitInside();

    {
        // The call is still inside: a short withdrawal gives up, and nothing new is fetched.
        platform_tests::FastClock fast(100);
        EXPECT_FALSE(GetProcessLogObject()->Withdraw(&log, 1000));
    }
    EXPECT_EQ(GetProcessLogObject()->Get(), nullptr);
    EXPECT_FALSE(GetProcessLogObject()->Hold());

    std::atomic<bool> withdrawn{false};
    platform_tests::ThreadIdSlot withdrawerThread;
    std::thread withdrawer([&] {
        withdrawerThread.Publish();
        withdrawn = GetProcessLogObject()->Withdraw(&log, 60000);
    });
    EXPECT_TRUE(withdrawerThread.WaitUntilBlocked());
    EXPECT_FALSE(withdrawn.load()) << "returned while a call was inside the object";
    log.LetGo();
    logger.join();
    withdrawer.join();
    EXPECT_TRUE(withdrawn.load());
    EXPECT_EQ(log.Messages(), std::vector<std::u16string>{u"in flight"});
}

TEST_F(LogObjectHoldTest, AWithdrawalLeavesAnotherPublishedObjectInPlace) {
    FakeLogObject first;
    FakeLogObject second;
    GetProcessLogObject()->Set(&second);
    EXPECT_TRUE(GetProcessLogObject()->Withdraw(&first, 0));
    EXPECT_EQ(GetProcessLogObject()->Get(), &second);
}

TEST_F(LogObjectHoldTest, ATraceWritesNothingIntoAnObjectWithdrawnDuringTheOperation) {
    FakeLogObject first;
    FakeLogObject second;
    GetProcessLogObject()->Set(&first);
    {
        CHoldSample sample;
        CFuncTraceHolder trace(BeginFuncTrace(sample, u"CHoldSample::Traced"));
        ASSERT_TRUE(trace);
        // As the diagnostics thread does when the sink stops: nothing holds the object, so the
        // withdrawal returns at once and the object may go.
        EXPECT_TRUE(GetProcessLogObject()->Withdraw(&first, 0));
        sample.Info(u"unpublished");
        GetProcessLogObject()->Set(&second);
    }
    EXPECT_EQ(first.Messages(), std::vector<std::u16string>{u"CHoldSample::Traced Entered."});
    EXPECT_EQ(second.Messages(), std::vector<std::u16string>{u"CHoldSample::Traced Exited."});
}

// Log objects published, withdrawn and deleted while other threads log and trace through the
// holder: under the sanitizers, no call reaches a deleted object.
TEST_F(LogObjectHoldTest, ObjectsDeletedWhileOtherThreadsLogAndTrace) {
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int n = 0; n < 3; ++n) {
        threads.emplace_back([&done] {
            CHoldSample sample;
            while (!done.load()) {
                sample.Traced();
                sample.Info(u"line");
            }
        });
    }
    for (int i = 0; i < 300; ++i) {
        auto* log = new FakeLogObject;
        GetProcessLogObject()->Set(log);
        std::this_thread::yield();
        ASSERT_TRUE(GetProcessLogObject()->Withdraw(log, 10000));
        delete log;
    }
    done = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace
