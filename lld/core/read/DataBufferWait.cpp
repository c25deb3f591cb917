// WaitForDataBuffer: polls the device's buffer status until image data is buffered, pausing
// between queries while the thread's window messages are dispatched. An empty feeder answers no
// data; on the products that report it, the scanner status word tells a stop from a finished job.
#include <algorithm>

#include "lld/core/scanner/EngineLLD.h"
#include "lld/device/access/ProductTable.h"
#include "platform/kernel32/clock.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/utilities/MessageWait.h"

namespace {

constexpr DWORD kPollPause = 500;
// The pause once the wait's time is used up: one more query comes soon after.
constexpr DWORD kLastPause = 50;
// The job was canceled by an application command.
constexpr LLDError kScanCanceled = 31;
constexpr DWORD kStatusNoData = 0x10000000;
constexpr DWORD kStatusJamAtFeed = 0x11000000;
constexpr DWORD kStatusJamAtDischarge = 0x12000000;
constexpr DWORD kStatusDoubleFeedStop = 0x16000000;
constexpr DWORD kStatusFoldedCornerStop = 0x18000000;

bool IsNoPaperSense(const SenseData& sense) {
    return (sense.SenseKey & SENSE_KEY_MASK) == 0x03 && sense.SenseCode == 0x3A &&
           sense.SenseQualifier == 0x00;
}

// An event nobody sets: the pause between two queries, during which messages are dispatched.
class CPauseEvent {
public:
    ~CPauseEvent() {
        if (m_hEvent != nullptr) {
            CloseHandle(m_hEvent);
        }
    }
    void Pause(DWORD dwMilliseconds) {
        if (m_hEvent == nullptr) {
            m_hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        }
        if (m_hEvent == nullptr) {
            Sleep(dwMilliseconds);
            return;
        }
        WaitWithMessageLoop(m_hEvent, dwMilliseconds);
    }

private:
    HANDLE m_hEvent = nullptr;
};

} // namespace

LLDError CKRNEngineLLD::WaitForDataBuffer(DWORD dwTimeout, DWORD* pdwFilled, BYTE* pbySide, BYTE* pbExtra) {
    CFuncTraceHolder trace(BeginFuncTrace(*this, u"WaitForDataBuffer"));
    if (trace && IsTracingData(*this)) {
        trace->Trace(u"WaitForDataBuffer Params: ");
    }
    *pdwFilled = 0;
    if (pbySide != nullptr) {
        *pbySide = m_Job.iCurrentSide == kBackSide ? WINDOW_ID_BACK : WINDOW_ID_FRONT;
    }
    const DWORD dwStart = GetTickCount();
    CPauseEvent pause;
    LLDError lResult = LLD_SUCCESS;
    for (;;) {
        DWORD dwFilled = 0;
        BYTE byWindow = 0;
        if (!m_EngineScanner.GetDataBufferStatus(&dwFilled, &byWindow)) {
            lResult = BufferQueryFailed(pdwFilled, pbExtra);
            break;
        }
        if (pbySide != nullptr) {
            *pbySide = byWindow & WINDOW_ID_BACK_FLAG;
        }
        if (dwFilled != 0) {
            *pdwFilled = dwFilled;
            break;
        }
        const DWORD dwSpent = GetTickCount() - dwStart;
        if (dwSpent > dwTimeout) {
            lResult = LLD_TIMEOUT_EXPIRED;
            break;
        }
        // A wait near its end pauses only for what is left of it, so a short wait is not drawn out
        // to a whole pause.
        const DWORD dwLeft = dwTimeout - dwSpent;
        pause.Pause(dwLeft == 0 ? kLastPause : std::min(kPollPause, dwLeft));
        if (m_bCancelRequested.exchange(false)) {
            lResult = kScanCanceled;
            break;
        }
    }
    KRN_LOG_INFO(*this,
                 lResult == LLD_SUCCESS ? u"WaitForDataBuffer Exit. TRUE" : u"WaitForDataBuffer Exit. FALSE");
    return lResult;
}

LLDError CKRNEngineLLD::BufferQueryFailed(DWORD* pdwFilled, BYTE* pbExtra) {
    const SenseData& sense = m_EngineScanner.GetLastSense();
    if (IsNoPaperSense(sense)) {
        return LLD_SUCCESS;
    }
    LLDError lError = FailedCommandError();
    if (!engine_commands::TraitsOf(m_ScannerDevice.GetProductId()).bBufferWaitReadsStatus ||
        (lError != LLD_CANNOT_CONNECT && lError != LLD_PAPER_JAM)) {
        return lError;
    }
    ScannerStatus status{};
    if (!m_EngineScanner.GetScannerStatus(&status)) {
        return FailedCommandError();
    }
    switch (status.dwStatus) {
    case kStatusNoData:
        *pdwFilled = 0;
        return LLD_SUCCESS;
    case kStatusJamAtFeed:
    case kStatusJamAtDischarge:
        return LLD_PAPER_JAM;
    case kStatusDoubleFeedStop:
    case kStatusFoldedCornerStop:
        if (pbExtra != nullptr) {
            *pbExtra = 1;
        }
        return LLD_PAPER_JAM;
    default:
        return lError;
    }
}
