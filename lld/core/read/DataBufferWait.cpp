// WaitForDataBuffer: polls the device's buffer status until image data is buffered, pausing
// between queries while the thread's window messages are dispatched. An empty feeder answers no
// data; on the products that report it, the scanner status word tells a stop from a finished job.
// Each query is preceded by a turn for the thread's messages: a Read whose data are always there
// never pauses, and its image reads are commands, which dispatch nothing; this turn is where a
// cancel of the caller (or its release) reaches such a Read, at every side and short read.
#include "lld/core/read/ScanJob.h"
#include "lld/device/access/DeviceWait.h"
#include "lld/device/access/ProductTable.h"
#include "lld/device/access/USBDevice.h"
#include "platform/kernel32/clock.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"

namespace {

// The pause between two queries, window messages dispatched meanwhile.
constexpr DWORD kPollPause = 500;
constexpr DWORD kStatusNoData = 0x10000000;
constexpr DWORD kStatusJamAtFeed = 0x11000000;
constexpr DWORD kStatusJamAtDischarge = 0x12000000;
constexpr DWORD kStatusDoubleFeedStop = 0x16000000;
constexpr DWORD kStatusFoldedCornerStop = 0x18000000;

bool IsNoPaperSense(const SenseData& sense) {
    return (sense.SenseKey & SENSE_KEY_MASK) == 0x03 && sense.SenseCode == 0x3A &&
           sense.SenseQualifier == 0x00;
}

} // namespace

LLDError CScanJob::WaitForDataBuffer(DWORD dwTimeout, DWORD* pdwFilled, BYTE* pbySide, BYTE* pbExtra) {
    CTracedCall trace(m_Log, u"WaitForDataBuffer", TraceDetail::WithData, ReturnsNothing(),
                      u"WaitForDataBuffer Params: ");
    *pdwFilled = 0;
    if (pbySide != nullptr) {
        *pbySide = m_State.iCurrentSide == kBackSide ? WINDOW_ID_BACK : WINDOW_ID_FRONT;
    }
    const DWORD dwStart = GetTickCount();
    LLDError lResult = LLD_SUCCESS;
    for (;;) {
        DispatchMessagesBetweenCommands();
        if (m_Host.CancelRequested()) {
            lResult = LLD_SCAN_CANCELED;
            break;
        }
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
        // A whole pause even near the wait's end: the device is asked once more after it.
        PauseForCancel(kPollPause);
    }
    KRN_LOG_INFO(m_Log,
                 lResult == LLD_SUCCESS ? u"WaitForDataBuffer Exit. TRUE" : u"WaitForDataBuffer Exit. FALSE");
    return lResult;
}

LLDError CScanJob::BufferQueryFailed(DWORD* pdwFilled, BYTE* pbExtra) {
    const SenseData& sense = m_EngineScanner.GetLastSense();
    if (IsNoPaperSense(sense)) {
        return LLD_SUCCESS;
    }
    LLDError lError = FailedCommandError();
    if (!engine_commands::TraitsOf(m_EngineScanner.GetDevice()->GetProductId()).bBufferWaitReadsStatus ||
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
