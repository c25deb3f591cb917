// The diagnostics thread: one start, no server, a thread that does not end in time, the module's
// unload, and start and stop from several threads at once.
#include <atomic>
#include <thread>

#include "DiagSinkTestSupport.h"
#include "platform/kernel32/clock.h"
#include "testing/platform/FastClock.h"

namespace diagsink_tests {
namespace {

// The second start carries other names, yet must neither replace the published object nor create a
// second server object. The pointer comparison shows the first, the lock count of 1 the second.
TEST_F(DiagSinkTest, ASecondStartReturnsAtOnceWithOneLogObject) {
    StartDiagSink(kCompany, kModule);
    CLogInterface* first = PublishedLog();
    ASSERT_NE(first, nullptr);
    StartDiagSink(u"Other", u"Mod2");
    EXPECT_EQ(PublishedLog(), first);
    EXPECT_EQ(ServerLocks(), 1) << "one configuration object";
}

TEST_F(DiagSinkTest, WithoutAServerNothingIsPublishedUntilARestart) {
    // SetUp has registered the server, so it is taken out again before the first start.
    ASSERT_EQ(CallServerExport("DllUnregisterServer"), S_OK);
    StartDiagSink(kCompany, kModule);
    EXPECT_EQ(PublishedLog(), nullptr);

    // The thread that gave up still counts as started.
    ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK);
    StartDiagSink(kCompany, kModule);
    EXPECT_EQ(PublishedLog(), nullptr);

    // Only a stop clears the started state. The start after it makes a new attempt, which now
    // finds the registered server.
    StopDiagSink();
    StartDiagSink(kCompany, kModule);
    EXPECT_NE(PublishedLog(), nullptr);
}

using BlockingProc = void (*)(BOOL);
using HeldProc = BOOL (*)(DWORD);
using HeldCountProc = LONG (*)();

// A line is held inside the emitter while stop runs, so the sink stays in use past the time that
// stop is willing to wait.
TEST_F(DiagSinkTest, AThreadThatDoesNotEndInTimeIsLeftToFinish) {
    SetEmitter(EmitterPath(u"blockemit.dll"));
    StartDiagSink(kCompany, kModule);
    ASSERT_NE(PublishedLog(), nullptr);
    const std::u16string blockPath = EmitterPath(u"blockemit.dll");
    auto* setBlocking = ModuleExport<BlockingProc>(blockPath.c_str(), "SetEmitBlocking");
    auto* waitHeld = ModuleExport<HeldProc>(blockPath.c_str(), "WaitEmitHeld");
    auto* heldCount = ModuleExport<HeldCountProc>(blockPath.c_str(), "EmitHeldCount");
    ASSERT_TRUE(setBlocking && waitHeld && heldCount);

    setBlocking(TRUE);
    // The line needs a thread of its own, because the call does not return while the emitter
    // blocks.
    std::thread logger([] { LogDirect(u"Probe", u"held line"); });
    // Stop may begin only once the line is inside the emitter; earlier, it could end normally and
    // the timeout would go untested.
    ASSERT_TRUE(waitHeld(10000));
    {
        platform_tests::FastClock fast(50);
        const ULONGLONG before = GetTickCount64();
        StopDiagSink();
        // The wait is measured in ticks of the clock that is sped up in this scope, so the full
        // 10000 ms pass without costing that much real time.
        EXPECT_GE(GetTickCount64() - before, 10000u);
    }
    // Stop returned while the sink still had a line inside it; nothing was torn down under it.
    EXPECT_EQ(heldCount(), 1);
    EXPECT_EQ(ServerLocks(), 1);

    // Blocking must end before the join, which would otherwise wait forever for the held line.
    setBlocking(FALSE);
    logger.join();
    EXPECT_TRUE(WaitUntil([] { return ServerLocks() == 0; })) << "the thread finished and destroyed its sink";
}

using StartProc = void (*)(const WCHAR*, const WCHAR*);
using StopProc = void (*)();
using HasLogProc = BOOL (*)();
using LogLineProc = BOOL (*)(const WCHAR*, const WCHAR*);

constexpr char16_t kModulePath[] = u"C:\\Program Files\\Morvaleen\\Test\\diagsinkmod.dll";

TEST_F(DiagSinkTest, UnloadingAModuleStopsItsThreadFirst) {
    ASSERT_TRUE(InstallFile(KRN_DIAGSINK_MODULE, kModulePath));
    HMODULE module = LoadLibraryW(kModulePath);
    ASSERT_NE(module, nullptr);
    auto* start = reinterpret_cast<StartProc>(GetProcAddress(module, "ModuleStartDiagSink"));
    auto* logLine = reinterpret_cast<LogLineProc>(GetProcAddress(module, "ModuleLogLine"));
    ASSERT_TRUE(start && logLine);
    // The module's exports act on the module's own copy of the sink code, so TearDown's stop does
    // not reach this thread.
    start(kCompany, u"ModOwn");
    ASSERT_TRUE(logLine(u"Part", u"from the module"));
    EXPECT_EQ(PublishedLog(), nullptr) << "each module keeps its own holder";
    // Points into the vector below, which therefore has to stay alive and unchanged until the last
    // check.
    const EmittedLine* line = nullptr;
    const std::vector<EmittedLine> lines = ReadEmitted(u"orvemit");
    for (const EmittedLine& each : lines) {
        line = each.text == u"from the module" ? &each : line;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->source, u"ModOwn.Part");

    // No stop is called before this; the unload itself has to end the thread.
    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(kModulePath), nullptr);
    // Zero also shows that the server is still loaded, since ServerLocks answers -1 without it.
    EXPECT_EQ(ServerLocks(), 0) << "the module's sink was destroyed before the module went";
}

TEST_F(DiagSinkTest, AModuleWhoseThreadDoesNotEndStaysLoaded) {
    ASSERT_TRUE(InstallFile(KRN_DIAGSINK_MODULE, kModulePath));
    SetEmitter(EmitterPath(u"blockemit.dll"));
    HMODULE module = LoadLibraryW(kModulePath);
    ASSERT_NE(module, nullptr);
    auto* start = reinterpret_cast<StartProc>(GetProcAddress(module, "ModuleStartDiagSink"));
    auto* stop = reinterpret_cast<StopProc>(GetProcAddress(module, "ModuleStopDiagSink"));
    auto* logLine = reinterpret_cast<LogLineProc>(GetProcAddress(module, "ModuleLogLine"));
    ASSERT_TRUE(start && stop && logLine);
    start(kCompany, u"ModOwn");
    const std::u16string blockPath = EmitterPath(u"blockemit.dll");
    auto* setBlocking = ModuleExport<BlockingProc>(blockPath.c_str(), "SetEmitBlocking");
    auto* waitHeld = ModuleExport<HeldProc>(blockPath.c_str(), "WaitEmitHeld");
    ASSERT_TRUE(setBlocking && waitHeld);

    setBlocking(TRUE);
    std::thread logger([logLine] { logLine(u"Part", u"held in the module"); });
    ASSERT_TRUE(waitHeld(10000));
    {
        platform_tests::FastClock fast(50);
        stop();
    }
    // Gives back the test's own reference and succeeds, though the module stays mapped.
    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(kModulePath), module) << "pinned while its thread may still run";

    setBlocking(FALSE);
    // The logger is still executing the module's code here, so an unmapped module would crash it
    // on its return from the held line.
    logger.join();
    EXPECT_TRUE(WaitUntil([] { return ServerLocks() == 0; }));
}

// The churn is paced by the work it makes, not by time: each change once the server has noticed
// the one before, and each sink stopped once lines have gone through a sink.
TEST_F(DiagSinkTest, StartAndStopFromSeveralThreadsWhileLinesAndChangesFlow) {
    std::atomic<bool> done{false};
    std::atomic<int> lines{0};
    std::thread changer([&done] {
        for (int i = 0; !done.load(); ++i) {
            // Counted before the write, so that a change noticed right after it is not missed by
            // the wait.
            const LONG before = ServerChangesNoticed();
            // SetUp wrote 5, so the sequence 4, 5, 4 makes each write a real change of the file.
            WriteConfig(kLevels, u"USB Device", i % 2 == 0 ? u"4" : u"5");
            WaitUntilChangeNoticed(before, done);
        }
    });
    std::thread logger([&done, &lines] {
        // Between a stop and the next start the hold is empty, and the loop simply tries again.
        while (!done.load()) {
            // Each line holds the sink it fetched until the line returns.
            if (const CLogObjectHold log = GetProcessLogObject()->Hold()) {
                log->LogEntry(LogEntryInfo, GetCurrentProcessId(), GetCurrentThreadId(),
                              CLogInterface::GetTimeStamp().c_str(), u"USB Device", u"busy line");
                // Counted after the call returns, so a counted line has passed through a sink
                // completely.
                ++lines;
            }
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> cyclers;
    for (int n = 0; n < 2; ++n) {
        // Both threads work on the same sink: one's start may find it running already, and one's
        // stop may end it while the other still waits for lines. The wait is therefore bounded and
        // its result not checked.
        cyclers.emplace_back([&lines] {
            for (int i = 0; i < 5; ++i) {
                StartDiagSink(kCompany, kModule);
                // Keeps each sink running until a few lines have gone through a sink.
                const int before = lines.load();
                // With 7 lines counted before, the wait ends at 10, whichever sink took them.
                WaitUntil([&] { return lines.load() >= before + 3; }, kChurnLimit);
                StopDiagSink();
            }
        });
    }
    // The cyclers are joined first, so that lines and changes keep flowing through all of their
    // cycles.
    for (std::thread& cycler : cyclers) {
        cycler.join();
    }
    done = true;
    logger.join();
    changer.join();
    // Each cycler ends with a stop, so whatever the interleaving, no start follows the last one.
    EXPECT_EQ(PublishedLog(), nullptr);
    EXPECT_TRUE(WaitUntil([] { return ServerLocks() == 0; }));
}

} // namespace
} // namespace diagsink_tests
