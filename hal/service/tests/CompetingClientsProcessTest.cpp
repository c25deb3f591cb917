// The installed service under clients that compete for the scanner, cancel a Read from a second
// thread or vanish in the middle of one: the scanner is never left locked, "busy" is said only
// while another connection holds it, a dead client's feed wait or ready wait is cut short, and the
// other clients are answered while a Read waits for a scanner that is becoming ready.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "hal/service/tests/ClientRasterBlocks.h"
#include "hal/service/tests/ServiceProcessFixture.h"
#include "interfaces/DeadClientSweep.h"
#include "interfaces/ScanLLD.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/stack/RasterMemoryInstall.h"
#include "testing/support/ScanSettingsChoice.h"

namespace service_process {
namespace {

// The simulator's paper arrives this long after a job starts: a Read waits in the driver's feed
// wait meanwhile.
constexpr DWORD kFeedDelayMs = 8000;
// The sweep's period plus one second: how long a dead client may keep the scanner.
constexpr ULONGLONG kGoneLimitMs = kDeadClientSweepMs + 1000;
// The simulator stays becoming ready this long, as a scanner that warms up: the driver's ready wait
// polls it without a pause meanwhile, and gives up only after 100 s.
constexpr DWORD kBecomingReadyMs = 100000;
// Polls of the device beyond those before the Read that show the ready wait runs.
constexpr std::size_t kPollsInTheWait = 20;
// How long a call of another client may wait for its answer while a Read waits in the driver.
constexpr ULONGLONG kAnswerLimitMs = 1000;
constexpr DWORD kShortLockWaitMs = 1000;
constexpr ULONGLONG kBlockSize = 262144;
constexpr ULONGLONG kMetaSize = 0x100000;
constexpr ULONGLONG kSheetBlocks = 64;
constexpr ULONGLONG kJobBlocks = 256;
constexpr ULONGLONG kJobMetaSize = 16 * kMetaSize;

class CompetingClientsTest : public ServiceProcessFixture {
protected:
    void ServeSlowFeeder() {
        ASSERT_NO_FATAL_FAILURE(Serve(false, true, {"--sheets", "2", "--duplex"}));
        ASSERT_TRUE(test_rastermm::Install(KRN_RASTERMM_MODULE));
        ASSERT_EQ(m_simulator->Ask("feed-delay " + std::to_string(kFeedDelayMs)),
                  std::optional<std::string>("ok"));
    }

    // A scanner that stays becoming ready: the first Read of a job waits in the driver's ready wait.
    void ServeBecomingReady() {
        ASSERT_NO_FATAL_FAILURE(Serve(false, true, {"--sheets", "2", "--duplex"}));
        ASSERT_TRUE(test_rastermm::Install(KRN_RASTERMM_MODULE));
        ASSERT_EQ(m_simulator->Ask("fault becoming-ready " + std::to_string(kBecomingReadyMs)),
                  std::optional<std::string>("ok"));
    }

    // How many times the device has been asked whether it is ready.
    std::size_t ReadyPolls() {
        const std::optional<std::string> answer = m_simulator->Ask("count TEST UNIT READY");
        return answer.has_value() && answer->rfind("count ", 0) == 0 ? std::stoul(answer->substr(6)) : 0;
    }

    // Whether a Read of some client runs: another object's open is refused for it.
    static bool AReadRuns(IKRNHAL* pProbe) { return Control(pProbe, KRNHAL_CC_OPEN).hr == KRNHAL_E_BUSY; }

    // Opens the object and sets it to scan both sides in grey.
    static void OpenForDuplexGrey(IKRNHAL* pHAL) {
        ASSERT_EQ(Control(pHAL, KRNHAL_CC_OPEN).hr, S_OK);
        const std::u16string settings = testing_support::ChooseScanSettings(
            Control(pHAL, KRNHAL_CC_GET_SUPPORTED).text, testing_raster::DuplexGreyLetter());
        ASSERT_EQ(Control(pHAL, KRNHAL_CC_SET_CURRENT, settings).hr, S_OK);
    }

    // Kills a client process that must still be running; answers when.
    static ULONGLONG Kill(test_simulator::Simulator& client, const char* pszWho) {
        client.Signal(SIGKILL);
        const ULONGLONG ullKilled = GetTickCount64();
        EXPECT_EQ(client.Wait(), -1) << "the " << pszWho << " ended before it was killed";
        return ullKilled;
    }

    // The object, open, has the scanner within the sweep period of the kill, gives it back, closes
    // and goes.
    static void TakeTheScannerAndGo(IKRNHAL* pHAL, DWORD dwLockWaitMs, ULONGLONG ullKilled) {
        EXPECT_EQ(Lock(pHAL, dwLockWaitMs), S_OK);
        EXPECT_LT(GetTickCount64() - ullKilled, kGoneLimitMs);
        UnlockAndClose(pHAL);
        pHAL->Release();
    }
};

// What a ReadingThread reads: one sheet, or a whole job into blocks for dozens of sheets.
enum class ReadSpan { Sheet, Job };

// One client thread's Read on pHAL into buffers of its own.
class ReadingThread {
public:
    explicit ReadingThread(IKRNHAL* pHAL, ReadSpan span = ReadSpan::Sheet)
        : m_thread([this, pHAL, span] { Run(pHAL, span); }) {}
    ~ReadingThread() { Join(); }
    ReadingThread(const ReadingThread&) = delete;
    ReadingThread& operator=(const ReadingThread&) = delete;
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    bool Done() const { return m_done; }
    HRESULT Result() const { return m_hr; }

private:
    void Run(IKRNHAL* pHAL, ReadSpan span) {
        Apartment own;
        testing_raster::ClientRasterBuffers buffers;
        std::string error;
        const bool bJob = span == ReadSpan::Job;
        if (own.Ok() && buffers.Make(kBlockSize, bJob ? kJobBlocks : kSheetBlocks,
                                     bJob ? kJobMetaSize : kMetaSize, &error)) {
            buffers.Reset();
            CComBSTR raster(buffers.RasterName().c_str());
            CComBSTR meta(buffers.MetaName().c_str());
            m_hr = pHAL->Read(raster, meta, bJob ? kBoundaryJobEnd : kBoundarySheetEnd);
        }
        m_done = true;
    }

    std::atomic<bool> m_done{false};
    HRESULT m_hr = E_UNEXPECTED;
    std::thread m_thread;
};

// Each case serves a simulator of its own: a sheet the first job began to feed would arrive, on a
// loaded machine, before a second job on the same device starts, and that job would not wait.
class EndFromASecondThread : public CompetingClientsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EndFromASecondThread, DuringAReadLeavesTheScannerToTheNextClient) {
    const bool bClose = GetParam();
    ASSERT_NO_FATAL_FAILURE(ServeSlowFeeder());
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    {
        IKRNHAL* pHAL = CreateHAL();
        IKRNHAL* pOther = CreateHAL();
        ASSERT_TRUE(pHAL != nullptr && pOther != nullptr);
        ASSERT_NO_FATAL_FAILURE(OpenForDuplexGrey(pHAL));
        ASSERT_EQ(Lock(pHAL, kSharedLockWaitMs), S_OK);
        const ULONGLONG ullStart = GetTickCount64();
        ReadingThread reader(pHAL);
        ASSERT_TRUE(platform_tests::WaitUntil([&] { return AReadRuns(pOther) || reader.Done(); }));
        ASSERT_FALSE(reader.Done()) << "the Read did not wait for the feeder: " << std::hex
                                    << reader.Result();

        // Answered once the Read has ended the job and the driver has let the device go.
        const HRESULT hrEnd = bClose ? Control(pHAL, KRNHAL_CC_CLOSE).hr : Unlock(pHAL);
        EXPECT_EQ(hrEnd, S_OK);
        reader.Join();
        EXPECT_TRUE(FAILED(reader.Result()));
        EXPECT_LT(GetTickCount64() - ullStart, kFeedDelayMs) << "the job was not ended early";
        EXPECT_EQ(Control(pOther, KRNHAL_CC_OPEN).hr, S_OK);
        EXPECT_EQ(Lock(pOther, kSharedLockWaitMs), S_OK);
        EXPECT_EQ(Unlock(pOther), S_OK);
        // The object's own state is the driver's: unlocked, or closed and free to open again. The
        // lock may wait a moment: the service's button thread holds the scanner now and then.
        EXPECT_EQ(Lock(pHAL, kSharedLockWaitMs), bClose ? E_FAIL : S_OK);
        EXPECT_EQ(Control(pHAL, KRNHAL_CC_CLOSE).hr, S_OK);
        EXPECT_EQ(Control(pOther, KRNHAL_CC_CLOSE).hr, S_OK);
        pOther->Release();
        pHAL->Release();
    }
}

// A client's cancel from a second thread while its Read waits for the feeder: the service takes
// the call in the driver's wait, and the driver ends the Read's job there with the cancel's own
// steps (the unit is released), so the Read fails long before the sheet would come.
TEST_F(CompetingClientsTest, ACancelDuringAReadEndsItsJobThere) {
    ASSERT_NO_FATAL_FAILURE(ServeSlowFeeder());
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = CreateHAL();
    IKRNHAL* pOther = CreateHAL();
    ASSERT_TRUE(pHAL != nullptr && pOther != nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenForDuplexGrey(pHAL));
    ASSERT_EQ(Lock(pHAL, kSharedLockWaitMs), S_OK);
    const std::optional<std::string> releasesBefore = m_simulator->Ask("count RELEASE UNIT");
    {
        ReadingThread reader(pHAL);
        ASSERT_TRUE(platform_tests::WaitUntil([&] { return AReadRuns(pOther) || reader.Done(); }));
        ASSERT_FALSE(reader.Done()) << "the Read did not wait for the feeder: " << std::hex
                                    << reader.Result();

        EXPECT_EQ(Control(pHAL, KRNHAL_CC_CANCEL_OPERATION).hr, S_OK);
        reader.Join();
        EXPECT_TRUE(FAILED(reader.Result()));
    }
    EXPECT_NE(m_simulator->Ask("count RELEASE UNIT"), releasesBefore) << "the device was not told";
    UnlockAndClose(pHAL);
    pOther->Release();
    pHAL->Release();
}

// A cancel from a second thread while the chunks of a whole-job Read flow without any wait for data:
// the driver gives the service's calls a turn at each buffer query, so the cancel reaches the
// running Read and ends its job, instead of waiting until the Read has filled all its blocks.
TEST_F(CompetingClientsTest, ACancelDuringATransferReachesTheRunningRead) {
    ASSERT_NO_FATAL_FAILURE(Serve(false, true, {"--sheets", "2", "--duplex"}));
    ASSERT_TRUE(test_rastermm::Install(KRN_RASTERMM_MODULE));
    ASSERT_EQ(m_simulator->Ask("load 100 duplex"), std::optional<std::string>("ok"));
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = CreateHAL();
    ASSERT_NE(pHAL, nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenForDuplexGrey(pHAL));
    ASSERT_EQ(Lock(pHAL, kSharedLockWaitMs), S_OK);
    {
        ReadingThread reader(pHAL, ReadSpan::Job);
        ASSERT_TRUE(platform_tests::WaitUntil([&] {
            return reader.Done() ||
                   m_simulator->Ask("count READ image") != std::optional<std::string>("count 0");
        }));
        ASSERT_FALSE(reader.Done()) << "the Read ended before its transfer: " << std::hex << reader.Result();

        EXPECT_EQ(Control(pHAL, KRNHAL_CC_CANCEL_OPERATION).hr, S_OK);
        reader.Join();
        EXPECT_TRUE(FAILED(reader.Result())) << "the Read filled its blocks before the cancel was taken";
    }
    UnlockAndClose(pHAL);
    pHAL->Release();
}

// Another client's open that the service is still serving when a Read arrives: the Read does not
// run on top of that open (which could not answer before the job had ended), the open answers at
// once and the Read waits for the feeder as usual. The Read starts at a few offsets from the open.
TEST_F(CompetingClientsTest, AnOpenServedAsAReadArrivesIsAnsweredBeforeTheJobEnds) {
    ASSERT_NO_FATAL_FAILURE(ServeSlowFeeder());
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = CreateHAL();
    IKRNHAL* pOther = CreateHAL();
    ASSERT_TRUE(pHAL != nullptr && pOther != nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenForDuplexGrey(pHAL));
    for (DWORD dwOffsetMs = 0; dwOffsetMs < 60; dwOffsetMs += 5) {
        ASSERT_EQ(Lock(pHAL, kSharedLockWaitMs), S_OK);
        const ULONGLONG ullStart = GetTickCount64();
        HRESULT hrOpen = E_UNEXPECTED;
        std::thread opener([&] {
            Apartment own;
            hrOpen = Control(pOther, KRNHAL_CC_OPEN).hr;
        });
        Sleep(dwOffsetMs);
        ReadingThread reader(pHAL);
        opener.join();
        EXPECT_TRUE(hrOpen == S_OK || hrOpen == KRNHAL_E_BUSY) << std::hex << hrOpen;
        EXPECT_LT(GetTickCount64() - ullStart, kFeedDelayMs)
            << "the open waited for the job, offset " << dwOffsetMs;
        EXPECT_FALSE(reader.Done()) << "the Read did not wait for the feeder, offset " << dwOffsetMs;
        EXPECT_EQ(Unlock(pHAL), S_OK);
        reader.Join();
    }
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_CLOSE).hr, S_OK);
    EXPECT_EQ(Control(pOther, KRNHAL_CC_CLOSE).hr, S_OK);
    pOther->Release();
    pHAL->Release();
}

INSTANTIATE_TEST_SUITE_P(CloseOrUnlock, EndFromASecondThread, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "Close" : "Unlock");
                         });

// A client that opens, locks, unlocks and closes in a loop until it has had the scanner
// kRounds times; it counts a 170 of an open (nobody reads, so no open may hear it).
class RetryingClient {
public:
    static constexpr unsigned kRounds = 3;
    static constexpr unsigned kMaxTries = 2000;

    RetryingClient() : m_thread([this] { Run(); }) {}
    ~RetryingClient() { Join(); }
    RetryingClient(const RetryingClient&) = delete;
    RetryingClient& operator=(const RetryingClient&) = delete;
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    unsigned Got() const { return m_got; }
    unsigned BusyOpens() const { return m_busyOpens; }
    ULONGLONG LongestWait() const { return m_longest; }

private:
    void Run() {
        Apartment own;
        IKRNHAL* pHAL = own.Ok() ? CreateHAL() : nullptr;
        if (pHAL == nullptr) {
            return;
        }
        ULONGLONG ullSince = GetTickCount64();
        for (unsigned i = 0; i < kMaxTries && m_got < kRounds; ++i) {
            const HRESULT hrOpen = Control(pHAL, KRNHAL_CC_OPEN).hr;
            m_busyOpens += hrOpen == KRNHAL_E_BUSY ? 1 : 0;
            if (hrOpen == S_OK && Lock(pHAL, 100) == S_OK) {
                m_longest = std::max(m_longest.load(), GetTickCount64() - ullSince);
                ++m_got;
                Unlock(pHAL);
                ullSince = GetTickCount64();
            }
            Control(pHAL, KRNHAL_CC_CLOSE);
        }
        pHAL->Release();
    }

    std::atomic<unsigned> m_got{0};
    std::atomic<unsigned> m_busyOpens{0};
    std::atomic<ULONGLONG> m_longest{0};
    std::thread m_thread;
};

TEST_F(CompetingClientsTest, SixRetryingClientsAllGetTheScanner) {
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    std::vector<std::unique_ptr<RetryingClient>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(std::make_unique<RetryingClient>());
    }
    for (auto& client : clients) {
        client->Join();
        EXPECT_EQ(client->Got(), RetryingClient::kRounds);
        EXPECT_EQ(client->BusyOpens(), 0u);
    }
}

TEST_F(CompetingClientsTest, FourOneShotClientsWithLongLockWaitsGetTheScannerInTurn) {
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    std::atomic<int> holders{0};
    std::atomic<int> overlaps{0};
    std::vector<HRESULT> opens(4, E_UNEXPECTED);
    std::vector<HRESULT> locks(4, E_UNEXPECTED);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            Apartment own;
            IKRNHAL* pHAL = own.Ok() ? CreateHAL() : nullptr;
            if (pHAL == nullptr) {
                return;
            }
            opens[i] = Control(pHAL, KRNHAL_CC_OPEN).hr;
            locks[i] = Lock(pHAL, 8000);
            if (locks[i] == S_OK) {
                overlaps += holders.fetch_add(1) != 0 ? 1 : 0;
                Control(pHAL, KRNHAL_CC_INFO);
                holders.fetch_sub(1);
                Unlock(pHAL);
            }
            Control(pHAL, KRNHAL_CC_CLOSE);
            pHAL->Release();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(opens[i], S_OK) << "client " << i;
        EXPECT_EQ(locks[i], S_OK) << "client " << i;
    }
    EXPECT_EQ(overlaps, 0);
}

TEST_F(CompetingClientsTest, AClientKilledInALongFeedWaitLeavesTheScannerWithinTheSweepPeriod) {
    ASSERT_NO_FATAL_FAILURE(ServeSlowFeeder());
    test_simulator::Simulator client(KRN_HALSVC_CLIENT, {"0", "read-job"});
    ASSERT_EQ(client.ReadyLine(), std::optional<std::string>("reading"));
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = CreateHAL();
    ASSERT_NE(pHAL, nullptr);
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return AReadRuns(pHAL); }));
    const ULONGLONG ullKilled = Kill(client, "client");

    HRESULT hrOpen = E_FAIL;
    ASSERT_TRUE(
        platform_tests::WaitUntil([&] { return (hrOpen = Control(pHAL, KRNHAL_CC_OPEN).hr) == S_OK; }));
    TakeTheScannerAndGo(pHAL, kFeedDelayMs, ullKilled);
}

// A client killed while its Read waits for a scanner that stays becoming ready: the driver gives
// the service's calls a turn between its polls, so the dead client's release ends the wait, and
// another client is answered at once meanwhile and has the scanner within the sweep period.
TEST_F(CompetingClientsTest, AClientKilledInTheReadyWaitLeavesTheScannerWithinTheSweepPeriod) {
    ASSERT_NO_FATAL_FAILURE(ServeBecomingReady());
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    // Made before the Read: making an object is a call on the service's thread as well.
    IKRNHAL* pHAL = CreateHAL();
    ASSERT_NE(pHAL, nullptr);
    const std::size_t stPolls = ReadyPolls();
    test_simulator::Simulator client(KRN_HALSVC_CLIENT, {"0", "read-job"});
    ASSERT_EQ(client.ReadyLine(), std::optional<std::string>("reading"));
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return ReadyPolls() >= stPolls + kPollsInTheWait; }))
        << "the Read did not wait for the scanner";
    const ULONGLONG ullKilled = Kill(client, "client");

    // Asked while the dead client's Read may still run: busy then, free once it has ended.
    const ULONGLONG ullAsked = GetTickCount64();
    HRESULT hrOpen = Control(pHAL, KRNHAL_CC_OPEN).hr;
    EXPECT_LT(GetTickCount64() - ullAsked, kAnswerLimitMs) << "the open waited for the driver's wait";
    EXPECT_TRUE(hrOpen == S_OK || hrOpen == KRNHAL_E_BUSY) << std::hex << hrOpen;
    ASSERT_TRUE(platform_tests::WaitUntil(
        [&] { return hrOpen == S_OK || (hrOpen = Control(pHAL, KRNHAL_CC_OPEN).hr) == S_OK; }));
    TakeTheScannerAndGo(pHAL, kSharedLockWaitMs, ullKilled);
}

// While a Read waits for a scanner that stays becoming ready, the other clients are answered: an
// open at once, a lock that waits parked when its time-out has passed; and the reader's cancel from
// a second thread ends the wait.
TEST_F(CompetingClientsTest, WhileAReadWaitsForTheScannerOthersAreAnsweredAndACancelEndsIt) {
    ASSERT_NO_FATAL_FAILURE(ServeBecomingReady());
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = CreateHAL();
    IKRNHAL* pProbe = CreateHAL();
    IKRNHAL* pWaiter = CreateHAL();
    ASSERT_TRUE(pHAL != nullptr && pProbe != nullptr && pWaiter != nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenForDuplexGrey(pHAL));
    // Open before the scanner is locked, so that its lock waits for the scanner.
    ASSERT_EQ(Control(pWaiter, KRNHAL_CC_OPEN).hr, S_OK);
    ASSERT_EQ(Lock(pHAL, kSharedLockWaitMs), S_OK);
    const std::size_t stPolls = ReadyPolls();
    {
        ReadingThread reader(pHAL);
        ASSERT_TRUE(platform_tests::WaitUntil(
            [&] { return ReadyPolls() >= stPolls + kPollsInTheWait || reader.Done(); }));
        ASSERT_FALSE(reader.Done()) << "the Read did not wait for the scanner: " << std::hex
                                    << reader.Result();

        ULONGLONG ullAsked = GetTickCount64();
        EXPECT_EQ(Control(pProbe, KRNHAL_CC_OPEN).hr, KRNHAL_E_BUSY);
        EXPECT_LT(GetTickCount64() - ullAsked, kAnswerLimitMs) << "the open waited for the driver's wait";
        ullAsked = GetTickCount64();
        EXPECT_EQ(Lock(pWaiter, kShortLockWaitMs), KRNHAL_E_BUSY);
        EXPECT_LT(GetTickCount64() - ullAsked, kShortLockWaitMs + kAnswerLimitMs)
            << "the lock waited past its time-out";

        EXPECT_EQ(Control(pHAL, KRNHAL_CC_CANCEL_OPERATION).hr, S_OK);
        reader.Join();
        EXPECT_TRUE(FAILED(reader.Result()));
    }
    UnlockAndClose(pHAL);
    EXPECT_EQ(Control(pWaiter, KRNHAL_CC_CLOSE).hr, S_OK);
    pWaiter->Release();
    pProbe->Release();
    pHAL->Release();
}

// A lock holder killed while another client's lock waits, whose connection stays open (a child it
// forked holds it) and whose registration keeps the service's button thread from polling: the
// main loop's sweep still finds it within its period, and the waiting lock gets the scanner.
TEST_F(CompetingClientsTest, AWaitingLockGetsTheScannerOfAKilledHolderWithinTheSweepPeriod) {
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    test_simulator::Simulator holder(KRN_HALSVC_CLIENT, {"0", "hold-forked"});
    const std::optional<std::string> ready = holder.ReadyLine();
    ASSERT_TRUE(ready.has_value() && ready->rfind("locked ", 0) == 0) << ready.value_or("no line");
    const pid_t keeper = static_cast<pid_t>(std::stoi(ready->substr(7)));
    {
        constexpr DWORD kWaitMs = 20000;
        LockWaitingClient waiting(kWaitMs);
        EXPECT_TRUE(waiting.WaitUntilWaiting());
        const ULONGLONG ullKilled = Kill(holder, "holder");
        waiting.Join();
        EXPECT_EQ(waiting.Result(), S_OK);
        EXPECT_LT(GetTickCount64() - ullKilled, kGoneLimitMs);
    }
    ::kill(keeper, SIGKILL);
}

} // namespace
} // namespace service_process
