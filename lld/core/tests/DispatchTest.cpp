// The control codes through the bodies of the exports in this process: the argument checks of the
// flag bits, the dispatch's size checks, the codes without a handler, the pass-through and the
// in-use flag of a handle.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CoreFixture.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/ScanLLDResults.h"
#include "lld/core/module/ExportedInterface.h"
#include "testing/platform/BlockedThread.h"
#include "testing/platform/RealTimeWait.h"

namespace lld_core_tests {
namespace {

// One Control call's outcome.
struct Outcome {
    // The start values of -1 differ from the 0 and 1 that the tests expect of DoControl, so an
    // outcome that was never filled matches neither.
    int iReturn = -1;
    LLDError lCode = -1;
    std::u16string strResult;
};

// The ErrorCode of a Result text; -1 when it has none.
LLDError CodeOf(const std::u16string& result) {
    // The number is narrowed character by character, which is enough for decimal digits, and then
    // parsed, so "32776" becomes 32776.
    const std::u16string code = ElementText(result, u"ErrorCode");
    if (code.empty()) {
        return -1;
    }
    return static_cast<LLDError>(std::stol(std::string(code.begin(), code.end())));
}

// Each test starts with one scanner plugged in and opened through DoControl, not locked. The
// handle is the value the open wrote, and the tests pass it back as a caller of the exports would.
class DispatchTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Plug();
        BSTR strPath = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
        // The size goes in as the capacity of the output and comes back as the number of bytes
        // written, which is why it is checked to be 8 after the open.
        SIZE_T stSize = sizeof(handle);
        const Outcome open =
            Call(nullptr, LLD_CC_OPEN_SCANNER, strPath, nullptr, nullptr, 0, &handle, &stSize);
        SysFreeString(strPath);
        ASSERT_EQ(open.iReturn, 1) << std::string(open.strResult.begin(), open.strResult.end());
        ASSERT_EQ(stSize, 8u);
        EXPECT_EQ(open.strResult, u"<Result><ErrorCode>0</ErrorCode><Description>OK</Description></Result>");
    }
    void TearDown() override {
        // The handle is closed while the backend is still attached; the base class detaches it
        // afterwards. The outcome is not checked, so this also runs after a SetUp that failed
        // before it had a handle.
        Call(handle, LLD_CC_CLOSE_SCANNER);
        CoreTest::TearDown();
    }

    // Runs one control code and takes over the Result string: the text is copied with its stored
    // length and freed here, so callers own just the strings they receive through pstrOut. The
    // defaults leave out each optional argument, so a test names what its code needs.
    Outcome Call(void* pvHandle, DWORD dwCode, BSTR strIn = nullptr, BSTR* pstrOut = nullptr,
                 void* pIn = nullptr, SIZE_T stSizeIn = 0, void* pOut = nullptr,
                 SIZE_T* pstSizeOut = nullptr) {
        Outcome outcome;
        BSTR result = nullptr;
        outcome.iReturn =
            DoControl(pvHandle, dwCode, strIn, pstrOut, pIn, stSizeIn, pOut, pstSizeOut, &result);
        outcome.strResult.assign(result, SysStringLen(result));
        SysFreeString(result);
        outcome.lCode = CodeOf(outcome.strResult);
        return outcome;
    }
    // Locks with a time-out of 0, the four-byte input that the lock code expects; the table below
    // shows that a missing buffer or a size of 0 is refused.
    Outcome LockIt() {
        DWORD dwTimeout = 0;
        return Call(handle, LLD_CC_LOCK_SCANNER, nullptr, nullptr, &dwTimeout, sizeof(dwTimeout));
    }

    void* handle = nullptr;
};

// Walks through the argument checks with rows that expect an error. Where a row is about one
// argument, the others the code needs are in order, so the expected result can be traced to that
// argument.
TEST_F(DispatchTest, ArgumentChecksInTheOrderOfTheBits) {
    BSTR text = SysAllocString(u"x");
    BSTR out = nullptr;
    DWORD dwIn = 0;
    BYTE out8[8] = {};
    SIZE_T stZero = 0;
    SIZE_T stEight = 8;
    struct Case {
        void* pvHandle;
        DWORD dwCode;
        BSTR strIn;
        BSTR* pstrOut;
        void* pIn;
        SIZE_T stSizeIn;
        void* pOut;
        SIZE_T* pstSizeOut;
        LLDError expected;
    };
    // A value that no open returned. It must be refused like a null handle, so the handle has to
    // be looked up before anything is read through it.
    void* const stale = reinterpret_cast<void*>(0x12345678);
    // The calibration and cleaning rows supply every argument, so their refusal comes from the
    // missing handler and not from an argument check. The last row passes the argument checks too
    // and fails because the scanner was not locked.
    const Case cases[] = {
        {nullptr, LLD_CC_GET_STATUS, nullptr, nullptr, nullptr, 0, out8, &stEight, LLD_INVALID_HANDLE},
        {stale, LLD_CC_GET_STATUS, nullptr, nullptr, nullptr, 0, out8, &stEight, LLD_INVALID_HANDLE},
        {handle, LLD_CC_SET_SCANNER_CURRENT_STRING, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
         LLD_INVALID_PARAMETER},
        {handle, LLD_CC_GET_SCANNER_CURRENT_STRING, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
         LLD_INVALID_PARAMETER},
        {handle, LLD_CC_LOCK_SCANNER, nullptr, nullptr, &dwIn, 0, nullptr, nullptr, LLD_INVALID_PARAMETER},
        {handle, LLD_CC_LOCK_SCANNER, nullptr, nullptr, nullptr, 4, nullptr, nullptr, LLD_INVALID_PARAMETER},
        {handle, LLD_CC_GET_STATUS, nullptr, nullptr, nullptr, 0, out8, &stZero, LLD_INVALID_PARAMETER},
        {handle, LLD_CC_GET_STATUS, nullptr, nullptr, nullptr, 0, out8, nullptr, LLD_INVALID_PARAMETER},
        {handle, LLD_CC_GET_STATUS, nullptr, nullptr, nullptr, 0, nullptr, &stEight, LLD_INVALID_PARAMETER},
        {nullptr, LLD_CC_GET_DEVICE_LIST, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
         LLD_INVALID_PARAMETER},
        {nullptr, 0x00000001, nullptr, nullptr, nullptr, 0, nullptr, nullptr, LLD_NOT_IMPLEMENTED},
        {handle, LLD_CC_RESET_HARDWARE, nullptr, nullptr, nullptr, 0, nullptr, nullptr, LLD_NOT_IMPLEMENTED},
        {handle, LLD_CC_GET_CALIBRATION_STATUS, text, &out, &dwIn, 4, out8, &stEight, LLD_NOT_IMPLEMENTED},
        {handle, LLD_CC_START_CALIBRATION, text, &out, &dwIn, 4, out8, &stEight, LLD_NOT_IMPLEMENTED},
        {handle, LLD_CC_GET_CLEANING_STATUS, text, &out, &dwIn, 4, out8, &stEight, LLD_NOT_IMPLEMENTED},
        {handle, LLD_CC_START_CLEANING, text, &out, &dwIn, 4, out8, &stEight, LLD_NOT_IMPLEMENTED},
        {handle, 0x8000001C, nullptr, nullptr, nullptr, 0, nullptr, nullptr, LLD_NOT_IMPLEMENTED},
        {handle, LLD_CC_UNLOCK_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr, LLD_WRONG_SEQUENCE},
    };
    // A failure shows twice: as the code in the Result text and as a return value of 0. Both are
    // compared, with the control code printed in hexadecimal.
    for (const Case& c : cases) {
        const Outcome outcome =
            Call(c.pvHandle, c.dwCode, c.strIn, c.pstrOut, c.pIn, c.stSizeIn, c.pOut, c.pstSizeOut);
        EXPECT_EQ(outcome.lCode, c.expected) << std::hex << c.dwCode;
        EXPECT_EQ(outcome.iReturn, 0) << std::hex << c.dwCode;
    }
    SysFreeString(text);
}

TEST_F(DispatchTest, ANullResultPlaceGetsNothingWhateverTheCode) {
    // The three codes differ in kind: one works without a handle, one has no handler, and one
    // would close the scanner if it ran. Without a place for the Result each returns 0 and leaves
    // the output string alone.
    for (DWORD dwCode : {LLD_CC_GET_DEVICE_LIST, LLD_CC_RESET_HARDWARE, LLD_CC_CLOSE_SCANNER}) {
        BSTR out = nullptr;
        EXPECT_EQ(DoControl(handle, dwCode, nullptr, &out, nullptr, 0, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(out, nullptr);
    }
    // Still open: the close above never ran.
    SIZE_T stSize = 4;
    DWORD dwStatus = 0;
    EXPECT_EQ(Call(handle, LLD_CC_GET_STATUS, nullptr, nullptr, nullptr, 0, &dwStatus, &stSize).iReturn, 1);
}

TEST_F(DispatchTest, StatusSizeChecks) {
    // The buffer is filled with 0xEE so that each byte the call writes, or leaves alone, can be
    // told apart.
    BYTE out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // Three bytes are one too few for the four-byte status, so the call is refused and the first
    // byte keeps its fill.
    SIZE_T stSize = 3;
    EXPECT_EQ(Call(handle, LLD_CC_GET_STATUS, nullptr, nullptr, nullptr, 0, out, &stSize).lCode,
              LLD_INVALID_PARAMETER);
    EXPECT_EQ(out[0], 0xEE);
    stSize = 8;
    EXPECT_EQ(Call(handle, LLD_CC_GET_STATUS, nullptr, nullptr, nullptr, 0, out, &stSize).lCode, LLD_SUCCESS);
    // With room for 8 the call reports the 4 bytes it wrote. The status 1 stands in the low byte
    // first, and the byte behind the DWORD keeps its 0xEE.
    EXPECT_EQ(stSize, 4u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[4], 0xEE);
}

// This code accepts a handle that is not known and still delivers the settings text, but a null
// handle is refused. The last two calls lack the output string: with a good handle that is a
// parameter error, with a null one the handle is reported first.
TEST_F(DispatchTest, SupportedSettingsWithoutAUsableHandleComeFromTheResource) {
    BSTR out = nullptr;
    const Outcome outcome =
        Call(reinterpret_cast<void*>(0x7777), LLD_CC_GET_SCANNER_SUPPORTED_STRING, nullptr, &out);
    EXPECT_EQ(outcome.iReturn, 1);
    // The description for code 0 differs from the "OK" that the open gives in SetUp. The text is
    // compared in full, so a change that makes the two paths alike fails here.
    EXPECT_EQ(outcome.strResult,
              u"<Result><ErrorCode>0</ErrorCode><Description>Unknown Error Code</Description></Result>");
    ASSERT_NE(out, nullptr);
    // Only the first eight characters are compared, enough to show that the text starts with the
    // Scanner element.
    EXPECT_EQ(std::u16string(out, 8), u"<Scanner");
    SysFreeString(out);
    EXPECT_EQ(Call(handle, LLD_CC_GET_SCANNER_SUPPORTED_STRING).lCode, LLD_INVALID_PARAMETER);
    EXPECT_EQ(Call(nullptr, LLD_CC_GET_SCANNER_SUPPORTED_STRING).lCode, LLD_INVALID_HANDLE);
}

TEST_F(DispatchTest, PassThroughNeedsTheLockAndCarriesTestUnitReady) {
    // The text holds three numbers and then the command bytes. The second number, 6, is the count
    // of bytes that follow, and six zero bytes are the SCSI command TEST UNIT READY.
    BSTR command = SysAllocString(u"0x00000000 0x00000006 0x00000000 0x00 0x00 0x00 0x00 0x00 0x00 ");
    BSTR out = nullptr;
    EXPECT_EQ(Call(handle, LLD_CC_PASS_THROUGH, command, &out).lCode, LLD_WRONG_SEQUENCE);
    ASSERT_EQ(LockIt().lCode, LLD_SUCCESS);
    // Cleared after the lock, so that the transcript holds the passed-through command alone and
    // not what the lock sent.
    ClearTranscript();
    EXPECT_EQ(Call(handle, LLD_CC_PASS_THROUGH, command, &out).lCode, LLD_SUCCESS);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::u16string(out), u"0x00000000");
    SysFreeString(out);
    const std::vector<std::string> expected = {"TEST UNIT READY"};
    EXPECT_EQ(CommandNames(), expected);
    SysFreeString(command);

    // A read into the caller's buffer, at most its capacity; a read without a buffer is refused.
    BSTR inquiry = SysAllocString(u"0x00000001 0x00000006 0x00000060 0x12 0x00 0x00 0x00 0x60 0x00 ");
    // The 96 bytes match the 0x60 in the third number of the text and in the allocation length of
    // the INQUIRY, so the size comes back unchanged.
    BYTE data[96] = {};
    SIZE_T stSize = sizeof(data);
    out = nullptr;
    EXPECT_EQ(Call(handle, LLD_CC_PASS_THROUGH, inquiry, &out, nullptr, 0, data, &stSize).lCode, LLD_SUCCESS);
    // The low five bits of the first INQUIRY byte are the SCSI device type, and 6 is the type of a
    // scanner.
    EXPECT_EQ(data[0], 6);
    EXPECT_EQ(stSize, sizeof(data));
    SysFreeString(out);
    out = nullptr;
    EXPECT_EQ(Call(handle, LLD_CC_PASS_THROUGH, inquiry, &out, nullptr, 0, nullptr, &stSize).lCode,
              LLD_INVALID_PARAMETER);
    SysFreeString(inquiry);
}

TEST_F(DispatchTest, BackgroundDataBeforeAnyScanSaysNoneAndSizeZero) {
    BSTR out = nullptr;
    BYTE data[4] = {};
    // Any size other than 0 would do: it shows that the call writes the 0 itself, even though it
    // ends with an error. Without a place for the size, the parameter error comes before the
    // sequence error.
    SIZE_T stSize = 777;
    EXPECT_EQ(Call(handle, LLD_CC_GET_BACKGROUND_DATA, nullptr, &out, nullptr, 0, data, &stSize).lCode,
              LLD_WRONG_SEQUENCE);
    EXPECT_EQ(stSize, 0u);
    EXPECT_EQ(Call(handle, LLD_CC_GET_BACKGROUND_DATA, nullptr, &out, nullptr, 0, data, nullptr).lCode,
              LLD_INVALID_PARAMETER);
}

TEST_F(DispatchTest, AClosedHandleStaysStaleAfterAnotherOpen) {
    // The old value is kept because the second open writes the new handle into the member, which
    // TearDown then closes.
    void* first = handle;
    ASSERT_EQ(Call(first, LLD_CC_CLOSE_SCANNER).lCode, LLD_SUCCESS);
    BSTR strPath = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    SIZE_T stSize = sizeof(handle);
    ASSERT_EQ(Call(nullptr, LLD_CC_OPEN_SCANNER, strPath, nullptr, nullptr, 0, &handle, &stSize).lCode,
              LLD_SUCCESS);
    SysFreeString(strPath);
    EXPECT_NE(handle, first);
    // A live handle without a lock would give LLD_WRONG_SEQUENCE here. LLD_INVALID_HANDLE
    // therefore shows that the old value was not taken for the new scanner object.
    EXPECT_EQ(Call(first, LLD_CC_UNLOCK_SCANNER).lCode, LLD_INVALID_HANDLE);
    // Seven bytes are one too few for a handle. The open must be refused without writing part of
    // one, so the first byte keeps its 0xEE.
    BYTE pad[7] = {0xEE};
    stSize = sizeof(pad);
    strPath = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    EXPECT_EQ(Call(nullptr, LLD_CC_OPEN_SCANNER, strPath, nullptr, nullptr, 0, pad, &stSize).lCode,
              LLD_INVALID_PARAMETER);
    EXPECT_EQ(pad[0], 0xEE);
    // The device stays attached and only its power event is reset. That alone makes an open with
    // good arguments fail with LLD_CANNOT_CONNECT.
    power->Reset();
    stSize = 8;
    BYTE more[8] = {};
    EXPECT_EQ(Call(nullptr, LLD_CC_OPEN_SCANNER, strPath, nullptr, nullptr, 0, more, &stSize).lCode,
              LLD_CANNOT_CONNECT);
    SysFreeString(strPath);
}

TEST_F(DispatchTest, TwoThreadsOnOneHandleOneGetsInUse) {
    // Another object of the process holds the device, so a lock on the handle waits inside its call.
    auto holder = Open();
    Lock(*holder);
    // The result crosses from the locking thread to the test thread, hence the atomic; -1 stands
    // until the lock has returned.
    std::atomic<LLDError> lLocked{-1};
    platform_tests::ThreadIdSlot lockingThread;
    std::thread waiting([&] {
        lockingThread.Publish();
        // The wait has no end of its own, so the handle stays busy until the holder unlocks below,
        // however long the polling takes.
        DWORD dwTimeout = INFINITE;
        BSTR result = nullptr;
        DoControl(handle, LLD_CC_LOCK_SCANNER, nullptr, nullptr, &dwTimeout, sizeof(dwTimeout), nullptr,
                  nullptr, &result);
        lLocked.store(CodeOf(std::u16string(result, SysStringLen(result))));
        SysFreeString(result);
    });
    // Only once the lock waits inside its call is the handle busy: a status call that comes first
    // is served, and a lock that arrives during one is refused.
    ASSERT_TRUE(lockingThread.WaitUntilBlocked());
    // A thread seen blocked may still be on its way into the lock's wait: the status is asked
    // again until the handle is busy, within the real-time bound.
    Outcome outcome;
    platform_tests::WaitUntil([&] {
        SIZE_T stSize = 4;
        DWORD dwStatus = 0;
        // Called on the same handle that the other thread is using. The last outcome is kept
        // outside the lambda, so the checks below see the refusal that ended the polling.
        outcome = Call(handle, LLD_CC_GET_STATUS, nullptr, nullptr, nullptr, 0, &dwStatus, &stSize);
        return outcome.lCode == LLD_IN_USE;
    });
    EXPECT_EQ(outcome.iReturn, 0);
    EXPECT_EQ(outcome.strResult, u"<Result><ErrorCode>32776</ErrorCode><Description>The scanner is in use by "
                                 u"another application.</Description></Result>");
    // The unlock lets the waiting lock through, and it must come before the join, which would
    // otherwise wait for ever. The refused status calls must not have disturbed the lock, so it
    // still ends in success.
    ASSERT_EQ(holder->UnlockScanner(), LLD_SUCCESS);
    waiting.join();
    EXPECT_EQ(lLocked.load(), LLD_SUCCESS);
}

TEST_F(DispatchTest, ReadChecksAndWithoutALock) {
    BYTE buffer[16] = {};
    SIZE_T stSize = sizeof(buffer);
    SIZE_T stZero = 0;
    DWORD dwBoundary = 0;
    struct Case {
        void* pvHandle;
        BYTE* pbyBuffer;
        SIZE_T* pstSize;
        DWORD* pdwBoundary;
        LLDError expected;
    };
    // Each row but the last spoils one argument. The last has them all in order and gets as far as
    // the sequence check, which fails because the scanner is not locked.
    const Case cases[] = {
        {nullptr, buffer, &stSize, &dwBoundary, LLD_INVALID_HANDLE},
        {handle, nullptr, &stSize, &dwBoundary, LLD_INVALID_PARAMETER},
        {handle, buffer, nullptr, &dwBoundary, LLD_INVALID_PARAMETER},
        {handle, buffer, &stZero, &dwBoundary, LLD_INVALID_PARAMETER},
        {handle, buffer, &stSize, nullptr, LLD_INVALID_PARAMETER},
        {reinterpret_cast<void*>(0x4242), buffer, &stSize, &dwBoundary, LLD_INVALID_HANDLE},
        {handle, buffer, &stSize, &dwBoundary, LLD_WRONG_SEQUENCE},
    };
    for (const Case& c : cases) {
        BSTR meta = nullptr;
        EXPECT_EQ(DoRead(c.pvHandle, c.pbyBuffer, c.pstSize, &meta, c.pdwBoundary), 0);
        // A refused read still delivers a Result through the metadata string, which the caller has
        // to free.
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(CodeOf(meta), c.expected);
        SysFreeString(meta);
        // Nowhere to put the Result: nothing is written, whichever check fails.
        EXPECT_EQ(DoRead(c.pvHandle, c.pbyBuffer, c.pstSize, nullptr, c.pdwBoundary), 0);
    }
}

} // namespace
} // namespace lld_core_tests
