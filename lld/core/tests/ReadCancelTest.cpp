// A cancel through Control while a Read of the same handle runs on another thread: the Read ends
// the job at its next step with "canceled", whatever step it was at, the device is told, no
// further sheet is fed, and the handle starts its next job as usual; the cancel answers 0 with the
// scanner's own text. A Read whose engine ended the job on its own before it saw the cancel keeps
// its result and chunk, and the cancel then sends nothing. A cancel taken leaves nothing behind
// that cuts the next job's pauses short. A cancel that finds the
// handle in use by a call that is no Read is refused at once. Also the end of a back-only job
// whose front fails at its end. All through the bodies of the exports, on one stopped clock, so
// that no wait of the driver or the device runs out while the test holds it.
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "CommandHold.h"
#include "CoreFixture.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/ScanLLDResults.h"
#include "lld/core/module/ExportedInterface.h"
#include "platform/text/unicode.h"
#include "testing/platform/BlockedThread.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/SteppedClock.h"
#include "testing/support/ScanSettingsChoice.h"

namespace lld_core_tests {
namespace {

using testing_support::ScanSettingsChoice;
using Sides = ScanSettingsChoice::Sides;

constexpr LLDError kCanceled = 31;
// A whole side of the test's sheets in one chunk.
constexpr SIZE_T kBuffer = 1 << 20;

struct CallOutcome {
    int iReturn = -1;
    LLDError lCode = -1;
    std::u16string strDescription;
};

struct ReadOutcome {
    int iReturn = -1;
    LLDError lCode = -1;
    SIZE_T stBytes = 0;
    DWORD dwBoundary = 0;
    // The chunk's metadata, or the Result of a failed Read.
    std::u16string strMeta;
};

// How many commands of that name the device has answered.
std::size_t CountOf(sim::SimulatedScanner& scanner, const std::string& name) {
    const std::vector<std::string> names = scanner.GetTranscript().CommandNames();
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

LLDError CodeOf(BSTR text) {
    const std::u16string code = ElementText(std::u16string(text, SysStringLen(text)), u"ErrorCode");
    return code.empty() ? -1 : static_cast<LLDError>(std::stol(platform::Utf16ToUtf8(code)));
}

class ExportsScanTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(platform::SetClockSpeed(1));
        Plug();
        // The driver talks to the scanner through the hold.
        ASSERT_TRUE(platform::DetachUsbBackend(path));
        hold = std::make_shared<CommandHold>(scanner);
        ASSERT_TRUE(platform::AttachUsbBackend(path, hold));
        BSTR strPath = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
        SIZE_T stSize = sizeof(handle);
        ASSERT_EQ(Call(LLD_CC_OPEN_SCANNER, strPath, nullptr, nullptr, 0, &handle, &stSize, nullptr).lCode,
                  LLD_SUCCESS);
        SysFreeString(strPath);
        DWORD dwTimeout = 0;
        ASSERT_EQ(Call(LLD_CC_LOCK_SCANNER, nullptr, nullptr, &dwTimeout, sizeof(dwTimeout), nullptr, nullptr,
                       handle)
                      .lCode,
                  LLD_SUCCESS);
    }
    void TearDown() override {
        hold->Release();
        Call(LLD_CC_CLOSE_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr, handle);
        CoreTest::TearDown();
    }

    CallOutcome Call(DWORD dwCode, BSTR strIn, BSTR* pstrOut, void* pIn, SIZE_T stSizeIn, void* pOut,
                     SIZE_T* pstSizeOut, void* pvHandle) {
        BSTR result = nullptr;
        CallOutcome outcome;
        outcome.iReturn =
            DoControl(pvHandle, dwCode, strIn, pstrOut, pIn, stSizeIn, pOut, pstSizeOut, &result);
        outcome.lCode = CodeOf(result);
        outcome.strDescription = ElementText(std::u16string(result, SysStringLen(result)), u"Description");
        SysFreeString(result);
        return outcome;
    }
    CallOutcome Cancel() {
        return Call(LLD_CC_CANCEL_OPERATION, nullptr, nullptr, nullptr, 0, nullptr, nullptr, handle);
    }

    void Choose(const ScanSettingsChoice& choice) {
        BSTR supported = nullptr;
        ASSERT_EQ(Call(LLD_CC_GET_SCANNER_SUPPORTED_STRING, nullptr, &supported, nullptr, 0, nullptr, nullptr,
                       handle)
                      .lCode,
                  LLD_SUCCESS);
        const std::u16string strChosen =
            testing_support::ChooseScanSettings(std::u16string(supported, SysStringLen(supported)), choice);
        SysFreeString(supported);
        ASSERT_FALSE(strChosen.empty());
        BSTR chosen = SysAllocStringLen(strChosen.data(), static_cast<UINT>(strChosen.size()));
        const LLDError lSet =
            Call(LLD_CC_SET_SCANNER_CURRENT_STRING, chosen, nullptr, nullptr, 0, nullptr, nullptr, handle)
                .lCode;
        SysFreeString(chosen);
        ASSERT_TRUE(lSet == LLD_SUCCESS || lSet == LLD_VALUE_ADJUSTED) << lSet;
    }

    ReadOutcome Read() {
        std::vector<BYTE> buffer(kBuffer);
        ReadOutcome outcome;
        outcome.stBytes = buffer.size();
        BSTR meta = nullptr;
        outcome.iReturn = DoRead(handle, buffer.data(), &outcome.stBytes, &meta, &outcome.dwBoundary);
        outcome.lCode = outcome.iReturn == 1 ? LLD_SUCCESS : CodeOf(meta);
        outcome.strMeta.assign(meta, SysStringLen(meta));
        SysFreeString(meta);
        return outcome;
    }

    // Reads a job to its end; the sheets it delivered, or -1 when a Read failed.
    int SheetsOfAJob() {
        int iSheets = 0;
        for (int i = 0; i < 100; ++i) {
            const ReadOutcome chunk = Read();
            if (chunk.iReturn != 1) {
                ADD_FAILURE() << "the next job failed with " << chunk.lCode;
                return -1;
            }
            iSheets += chunk.dwBoundary >= kBoundarySheetEnd ? 1 : 0;
            if (chunk.dwBoundary == kBoundaryJobEnd) {
                return iSheets;
            }
        }
        ADD_FAILURE() << "the next job did not end";
        return -1;
    }

    std::shared_ptr<CommandHold> hold;
    void* handle = nullptr;
};

struct CancelCase {
    const char* pszName;
    Sides sides;
    // Puts the device into the state whose step the Read waits in, and takes it out again.
    std::function<void(sim::SimulatedScanner&, CommandHold&)> arm;
    std::function<void(sim::SimulatedScanner&)> disarm;
    // True once the Read is in that step.
    std::function<bool(sim::SimulatedScanner&, CommandHold&)> inStep;
    // Sheets the next job finds: those the cancelled job did not take.
    int iSheetsLeft;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.pszName;
}

class CancelDuringARead : public ExportsScanTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelDuringARead, EndsTheJobAtTheReadsNextStep) {
    const CancelCase& c = GetParam();
    ScanSettingsChoice choice;
    choice.sides = c.sides;
    Choose(choice);
    scanner->LoadSheets(3, c.sides != Sides::Front);
    platform_tests::SteppedClock clock;
    c.arm(*scanner, *hold);
    ClearTranscript();
    std::promise<ReadOutcome> promise;
    std::future<ReadOutcome> read = promise.get_future();
    std::thread reader([&] { promise.set_value(Read()); });
    const bool bInStep = platform_tests::WaitUntil([&] { return c.inStep(*scanner, *hold); });
    EXPECT_TRUE(bInStep) << "the Read never got there";

    const std::size_t stBefore = CommandNames().size();
    const CallOutcome cancel = Cancel();
    EXPECT_EQ(cancel.iReturn, 1);
    EXPECT_EQ(cancel.lCode, LLD_SUCCESS);
    // The scanner object's text: the cancel is the handle's, whichever thread carries it out.
    EXPECT_EQ(cancel.strDescription, u"OK");
    hold->Release();
    const bool bEnded = read.wait_for(platform_tests::kRealTimeLimit) == std::future_status::ready;
    if (!bEnded) {
        // Let the Read end on its own, for the failure's report.
        c.disarm(*scanner);
        clock.Advance(200000);
    }
    reader.join();
    ASSERT_TRUE(bInStep && bEnded) << "the cancel did not end the Read";
    const ReadOutcome canceled = read.get();
    EXPECT_EQ(canceled.iReturn, 0);
    EXPECT_EQ(canceled.lCode, kCanceled);
    EXPECT_EQ(canceled.dwBoundary, kBoundaryJobEnd);
    EXPECT_EQ(canceled.stBytes, 0u);
    // The cancel's own steps told the device; nothing started a feed after the cancel.
    const std::vector<std::string> names = CommandNames();
    const std::vector<std::string> after(names.begin() + static_cast<std::ptrdiff_t>(stBefore), names.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "RELEASE UNIT"), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), "SCAN"), after.end());
    EXPECT_FALSE(scanner->Scan().IsScanning());

    c.disarm(*scanner);
    clock.Advance(1);
    platform::SetClockSpeed(1);
    EXPECT_EQ(SheetsOfAJob(), c.iSheetsLeft);
    EXPECT_TRUE(scanner->GetTranscript().Violations().empty());
}

const CancelCase kCancelCases[] = {
    // The device stays becoming ready: the Read asks it again and again in the preparation.
    {"InTheReadyWait", Sides::Front,
     [](sim::SimulatedScanner& s, CommandHold&) { s.Sense().SetBecomingReadyFor(10000000); },
     [](sim::SimulatedScanner& s) { s.Sense().SetBecomingReadyFor(0); },
     [](sim::SimulatedScanner& s, CommandHold&) { return CountOf(s, "TEST UNIT READY") >= 3; }, 3},
    // The sheet's data never comes: the Read pauses between its buffer queries (on the stopped
    // clock, its first pause lasts until the cancel).
    {"WaitingForTheBuffer", Sides::Front,
     [](sim::SimulatedScanner& s, CommandHold&) { s.Scan().SetFeedDelay(10000000); },
     [](sim::SimulatedScanner& s) { s.Scan().SetFeedDelay(0); },
     // The sheet fed for the job, untouched, stays in the paper path for the next.
     [](sim::SimulatedScanner& s, CommandHold&) { return CountOf(s, "GET DATA BUFFER STATUS") >= 1; }, 3},
    // The Read is inside its image read.
    {"ReadingImageData", Sides::Front,
     [](sim::SimulatedScanner&, CommandHold& h) {
         h.Arm({0x28, 0x00});
     },
     [](sim::SimulatedScanner&) {},
     [](sim::SimulatedScanner&, CommandHold& h) { return h.WaitHeld(std::chrono::milliseconds(0)); }, 2},
    // A back-only Read has read the front and turns to the back.
    {"BetweenTheSides", Sides::Back,
     [](sim::SimulatedScanner&, CommandHold& h) {
         h.Arm({0x28, 0x80}, kPageInfoAtBackStart);
     },
     [](sim::SimulatedScanner&) {},
     [](sim::SimulatedScanner&, CommandHold& h) { return h.WaitHeld(std::chrono::milliseconds(0)); }, 2},
};

INSTANTIATE_TEST_SUITE_P(Steps, CancelDuringARead, ::testing::ValuesIn(kCancelCases),
                         [](const ::testing::TestParamInfo<CancelCase>& param) {
                             return param.param.pszName;
                         });

struct EndedJobCase {
    const char* pszName;
    int iSheets;
    std::function<void(sim::SimulatedScanner&)> arm;
    // The command the Read sends last before its engine ends the job (with an empty SET WINDOW).
    sim::CommandMatch lastBeforeTheEnd;
    LLDError lCode;
    bool bChunk;
    // Sheets the job left in the feeder.
    int iSheetsLeft;
};

void PrintTo(const EndedJobCase& c, std::ostream* os) {
    *os << c.pszName;
}

class ACancelAfterTheEngineEndedTheJob : public ExportsScanTest,
                                         public ::testing::WithParamInterface<EndedJobCase> {};

// A cancel that comes while a Read's engine ends the job on its own finds nothing to cancel: the
// Read keeps its result and its chunk, nothing more goes to the device, and the cancel answers 0.
TEST_P(ACancelAfterTheEngineEndedTheJob, LeavesTheReadsResultAndChunk) {
    const EndedJobCase& c = GetParam();
    Choose({});
    scanner->LoadSheets(c.iSheets, false);
    c.arm(*scanner);
    platform_tests::SteppedClock clock;
    ClearTranscript();
    hold->Arm(c.lastBeforeTheEnd);
    std::promise<ReadOutcome> promise;
    std::future<ReadOutcome> read = promise.get_future();
    std::thread reader([&] { promise.set_value(Read()); });
    const bool bAtTheEnd = hold->WaitHeld(platform_tests::kRealTimeLimit);
    // Only the job's end is left; the cancel comes while its empty SET WINDOW is on its way.
    hold->Arm({0x24});
    hold->Release();
    const bool bInTheEnd = bAtTheEnd && hold->WaitHeld(platform_tests::kRealTimeLimit);
    const std::size_t stBefore = CommandNames().size();
    const CallOutcome cancel = Cancel();
    hold->Release();
    reader.join();
    ASSERT_TRUE(bInTheEnd) << "the Read never got to the end of its job";
    EXPECT_EQ(cancel.iReturn, 1);
    EXPECT_EQ(cancel.lCode, LLD_SUCCESS);
    EXPECT_EQ(cancel.strDescription, u"OK");

    const ReadOutcome ended = read.get();
    EXPECT_EQ(ended.lCode, c.lCode);
    EXPECT_EQ(ended.iReturn, c.lCode == LLD_SUCCESS ? 1 : 0);
    EXPECT_EQ(ended.dwBoundary, kBoundaryJobEnd);
    if (c.bChunk) {
        // The whole side, described as such.
        EXPECT_NE(ended.stBytes, 0u);
        EXPECT_EQ(ElementText(ended.strMeta, u"ImageSize"),
                  platform::Utf8ToUtf16(std::to_string(ended.stBytes)));
    } else {
        EXPECT_EQ(ended.stBytes, 0u);
    }
    const std::vector<std::string> names = CommandNames();
    const std::vector<std::string> after(names.begin() + static_cast<std::ptrdiff_t>(stBefore), names.end());
    EXPECT_EQ(after, std::vector<std::string>{"SET WINDOW empty"});

    clock.Advance(1);
    platform::SetClockSpeed(1);
    scanner->LoadSheets(1, false);
    EXPECT_EQ(SheetsOfAJob(), c.iSheetsLeft + 1);
    EXPECT_TRUE(scanner->GetTranscript().Violations().empty());
}

const EndedJobCase kEndedJobCases[] = {
    // The sheet's last chunk; the wait for the next sheet finds the feeder empty.
    {"TheLastSheetsEnd", 1, [](sim::SimulatedScanner&) {}, {0x28, 0x00}, LLD_SUCCESS, true, 0},
    // The first sheet jams at its lead: the buffer query that finds it ends the job.
    {"AJamAtTheDocumentsLead",
     2,
     [](sim::SimulatedScanner& s) { s.GetFaults().AtSheet(s.GetHopper().Fed() + 1, sim::SheetFault::Jam); },
     {0x34},
     LLD_PAPER_JAM,
     false,
     1},
};

INSTANTIATE_TEST_SUITE_P(Ends, ACancelAfterTheEngineEndedTheJob, ::testing::ValuesIn(kEndedJobCases),
                         [](const ::testing::TestParamInfo<EndedJobCase>& param) {
                             return param.param.pszName;
                         });

// A cancel taken leaves nothing behind: the next job's buffer wait pauses a whole poll between its
// queries, as a job that no cancel came before does. On a stopped clock its second query comes only
// once the clock has moved on by the pause.
TEST_F(ExportsScanTest, TheJobAfterACancelPausesAWholePollInItsBufferWait) {
    Choose({});
    scanner->LoadSheets(2, false);
    scanner->Scan().SetFeedDelay(10000000);
    platform_tests::SteppedClock clock;
    auto queried = [&] { return CountOf(*scanner, "GET DATA BUFFER STATUS") >= 1; };
    {
        // Cancelled in its buffer wait.
        std::promise<ReadOutcome> promise;
        std::future<ReadOutcome> read = promise.get_future();
        std::thread reader([&] { promise.set_value(Read()); });
        EXPECT_TRUE(platform_tests::WaitUntil(queried));
        EXPECT_EQ(Cancel().lCode, LLD_SUCCESS);
        reader.join();
        EXPECT_EQ(read.get().lCode, kCanceled);
    }
    ClearTranscript();
    hold->Arm({0x34}, 2);
    std::promise<ReadOutcome> promise;
    std::future<ReadOutcome> read = promise.get_future();
    std::thread reader([&] { promise.set_value(Read()); });
    EXPECT_TRUE(platform_tests::WaitUntil(queried));
    ULONGLONG ullAdvanced = 0;
    bool bSecondQuery = false;
    while (!(bSecondQuery = hold->WaitHeld(std::chrono::milliseconds(10))) && ullAdvanced < 5000) {
        clock.Advance(10);
        ullAdvanced += 10;
    }
    EXPECT_TRUE(bSecondQuery);
    EXPECT_GE(ullAdvanced, 500u) << "the pause was cut short";
    EXPECT_EQ(Cancel().lCode, LLD_SUCCESS);
    hold->Release();
    reader.join();
    EXPECT_EQ(read.get().lCode, kCanceled);
}

TEST_F(ExportsScanTest, ACancelWhileAnotherCallThanAReadHoldsTheHandleIsRefusedAtOnce) {
    // Another object of the process holds the device, so a lock on the handle waits inside its call.
    Call(LLD_CC_UNLOCK_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr, handle);
    auto holder = Open();
    Lock(*holder);
    platform_tests::ThreadIdSlot lockingThread;
    std::thread waiting([&] {
        lockingThread.Publish();
        DWORD dwTimeout = INFINITE;
        Call(LLD_CC_LOCK_SCANNER, nullptr, nullptr, &dwTimeout, sizeof(dwTimeout), nullptr, nullptr, handle);
    });
    ASSERT_TRUE(lockingThread.WaitUntilBlocked());
    // A cancel that comes before the lock's call has its handle finds nothing to do; once the lock
    // waits inside its call, the cancel is refused.
    CallOutcome outcome;
    platform_tests::WaitUntil([&] { return (outcome = Cancel()).lCode == LLD_IN_USE; });
    EXPECT_EQ(outcome.lCode, LLD_IN_USE);
    EXPECT_EQ(outcome.iReturn, 0);
    ASSERT_EQ(holder->UnlockScanner(), LLD_SUCCESS);
    waiting.join();
}

TEST_F(ExportsScanTest, ABackOnlyJobWhoseFrontFailsAtItsEndGivesTheDevicesError) {
    ScanSettingsChoice choice;
    choice.sides = Sides::Back;
    Choose(choice);
    scanner->LoadSheets(2, true);
    scanner->GetFaults().SenseOn({0x28, 0x80}, sim::senses::InternalCommandError, kPageInfoAtFrontEnd);

    // No chunk of the front goes out, so nothing waits: the device's own error ends the job.
    const ReadOutcome failed = Read();
    EXPECT_EQ(failed.iReturn, 0);
    EXPECT_EQ(failed.lCode, 11);
    EXPECT_EQ(failed.dwBoundary, kBoundaryJobEnd);
    EXPECT_EQ(failed.stBytes, 0u);
    EXPECT_EQ(SheetsOfAJob(), 1);
}

} // namespace
} // namespace lld_core_tests
