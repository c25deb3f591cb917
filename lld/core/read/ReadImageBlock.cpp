// ReadImageBlock: the page engine. It works in passes: the status phase (new sheet, side switch,
// buffer wait, page statuses, a sheet with nothing to deliver), the page image information of a
// side's first read, the image read itself, the page-status follow-up, and at the end of a side
// the overrun cut, the boundary, the page-end check, the page limit and the wait for the next
// sheet. A pass that delivers nothing counts; too many in a row end the job.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "interfaces/ScanLLDResults.h"
#include "lld/core/read/BlockRead.h"
#include "lld/core/read/ScanJob.h"
#include "support/log/LogLine.h"

namespace {

constexpr DWORD kMaxIdlePasses = 100;
constexpr DWORD kRestartPause = 500;
constexpr DWORD kPageLimitTimeout = 60000;

BYTE WindowOf(int iSide, bool bSecondWindow) {
    return static_cast<BYTE>((iSide == kBackSide ? WINDOW_ID_BACK_FLAG : 0) |
                             (bSecondWindow ? WINDOW_ID_SECOND_FLAG : 0));
}

} // namespace

SIZE_T OverrunCut(std::uint64_t ullBytesRead, std::uint64_t ullExpected, SIZE_T stChunk) {
    // Before the device has measured the side there is nothing to cut to.
    if (ullExpected == 0 || ullBytesRead <= ullExpected) {
        return 0;
    }
    return static_cast<SIZE_T>(std::min<std::uint64_t>(ullBytesRead - ullExpected, stChunk));
}

bool CScanJob::PageStatusesNeeded() {
    const WindowDescriptor& frontMain = *m_Settings.GetWindowDescription(false, false);
    return frontMain.byAutoColorMode != 0 || frontMain.byBlankPageMode != 0;
}

bool CScanJob::SideOpen() {
    return !(m_State.abSideDone[kFrontSide] &&
             (m_State.abSideDone[kBackSide] || SourceMode() == SOURCE_MODE_FRONT));
}

LLDError CScanJob::ManualFeedPaperCheck(DWORD* pdwBoundary, BlockStep* pStep) {
    bool bPaper = false;
    BYTE bySize = 0;
    if (!m_EngineScanner.ReadDocument(&bPaper, &bySize)) {
        const LLDError lSense = FailedCommandError();
        *pStep = BlockStep::Return;
        if (lSense == LLD_NO_PAPER) {
            return EndJob(pdwBoundary, LLD_NO_PAPER_AFTER_SHEET);
        }
        *pdwBoundary = kBoundarySheetEnd;
        return lSense;
    }
    DWORD dwFilled = 0;
    if (!bPaper && WaitForDataBuffer(0, &dwFilled, nullptr, nullptr) != LLD_SUCCESS && dwFilled == 0) {
        *pStep = BlockStep::Return;
        *pdwBoundary = kBoundarySheetEnd;
        return LLD_FEEDER_EMPTY;
    }
    return LLD_SUCCESS;
}

LLDError CScanJob::StartSheet(DWORD* pdwBoundary, BlockStep* pStep) {
    m_State.iCurrentSide = kFrontSide;
    for (int side : {kFrontSide, kBackSide}) {
        m_State.awControlSheet[side] = 0;
        m_State.adwPatchCode[side] = 0;
        m_State.abSecondWindow[side] = false;
        m_State.abSideDone[side] = false;
        m_State.abSecondStatusRead[side] = false;
    }
    m_Host.SetNextBoundary(kBoundaryInsideSide);
    if (m_Settings.m_byManualFeed == 0) {
        return LLD_SUCCESS;
    }
    const LLDError lCheck = ManualFeedPaperCheck(pdwBoundary, pStep);
    if (*pStep == BlockStep::Return && *pdwBoundary == kBoundarySheetEnd && m_State.dwPageNumber > 1) {
        // The sheet did not start: the Read that finds it counts the page again.
        --m_State.dwPageNumber;
    }
    return lCheck;
}

LLDError CScanJob::StatusPhase(DWORD* pdwBoundary, BlockStep* pStep) {
    *pStep = BlockStep::Proceed;
    if (m_Host.NextBoundary() != kBoundaryInsideSide && m_Host.NextBoundary() != kBoundarySideEnd) {
        const LLDError lStart = StartSheet(pdwBoundary, pStep);
        if (*pStep == BlockStep::Return) {
            return lStart;
        }
    }
    if (m_State.bSideSwitch) {
        m_State.bSideSwitch = false;
        m_State.iCurrentSide = 1 - m_State.iCurrentSide;
    }
    DWORD dwFilled = 0;
    BYTE byExtra = 0;
    const LLDError lWait = WaitForDataBuffer(kDataBufferTimeout, &dwFilled, nullptr, &byExtra);
    if (lWait != LLD_SUCCESS || dwFilled == 0) {
        *pStep = BlockStep::Return;
        return BufferWaitFailed(pdwBoundary, lWait, true);
    }
    if (PageStatusesNeeded()) {
        ReadPageStatuses();
    }
    if (!(m_State.abSideDone[kFrontSide] && m_State.abSideDone[kBackSide])) {
        return LLD_SUCCESS;
    }
    return SkipEmptySheet(pdwBoundary, pStep);
}

LLDError CScanJob::SkipEmptySheet(DWORD* pdwBoundary, BlockStep* pStep) {
    m_State.iCurrentSide = kFrontSide;
    *pStep = BlockStep::Return;
    const LLDError lPageEnd = CheckPageEnd();
    if (lPageEnd == LLD_DOUBLE_FEED_WAITED || lPageEnd == LLD_FOLDED_CORNER_WAITED) {
        Sleep(kRestartPause);
        m_EngineScanner.Scan();
    } else if (lPageEnd != LLD_SUCCESS) {
        return lPageEnd;
    }
    if (m_Settings.m_byManualFeed != 0) {
        const LLDError lCheck = ManualFeedPaperCheck(pdwBoundary, pStep);
        if (lCheck != LLD_SUCCESS) {
            return lCheck;
        }
        *pStep = BlockStep::Return;
    }
    DWORD dwFilled = 0;
    BYTE byExtra = 0;
    const LLDError lWait = WaitForDataBuffer(kDataBufferTimeout, &dwFilled, nullptr, &byExtra);
    if (lWait != LLD_SUCCESS || dwFilled == 0) {
        return BufferWaitFailed(pdwBoundary, lWait, false);
    }
    ++m_State.dwPageNumber;
    m_Host.SetNextBoundary(kBoundarySheetEnd);
    *pdwBoundary = kBoundarySheetEnd;
    m_State.bNeedStatus = true;
    m_State.bSideSwitch = false;
    *pStep = BlockStep::NextPass;
    return LLD_SUCCESS;
}

LLDError CScanJob::BufferWaitFailed(DWORD* pdwBoundary, LLDError lWait, bool bFirstWait) {
    if (lWait == LLD_FEEDER_EMPTY) {
        *pdwBoundary = kBoundarySheetEnd;
        return lWait;
    }
    if (lWait != LLD_SUCCESS) {
        return EndJob(pdwBoundary, lWait);
    }
    if (!bFirstWait) {
        return EndJob(pdwBoundary, LLD_NO_PAPER_AFTER_SHEET);
    }
    // The first sheet of a job that discards blank pages may have been discarded whole.
    const WindowDescriptor& frontMain = *m_Settings.GetWindowDescription(false, false);
    if (m_State.dwPageNumber == 1 && frontMain.byBlankPageMode != 0) {
        PageStatus status{};
        if (ReadStatusOf(WINDOW_ID_FRONT, &status) && (status.byPageFlags & PAGE_STATUS_NO_IMAGE) != 0) {
            return EndJob(pdwBoundary, LLD_NO_PAPER_AFTER_SHEET);
        }
    }
    return EndJob(pdwBoundary, LLD_NO_PAPER);
}

DWORD CScanJob::ChunkLimit(SIZE_T stBufferSize, int iSide) {
    const bool bCompressed = DescriptorInUse(iSide).byCompressionType != 0;
    const SIZE_T stCap = m_Host.ChunkCap(bCompressed);
    DWORD dwLimit = static_cast<DWORD>(std::min(stBufferSize, stCap));
    if (!bCompressed) {
        dwLimit -= dwLimit % m_State.adwBytesPerLine[iSide];
    }
    return dwLimit;
}

LLDError CScanJob::MeasurePageSide(int iSide, BYTE byWindow) {
    DWORD dwPixels = 0;
    DWORD dwLines = 0;
    if (!ReadPageImageInfo(byWindow, &dwPixels, &dwLines)) {
        return FailedCommandError();
    }
    const DWORD dwBytesPerLine = BytesPerLineOf(dwPixels, DescriptorInUse(iSide).byBitsPerPixel);
    if (dwBytesPerLine == 0) {
        KRN_LOG_ERROR(m_Log, u"ReadImageBlock failed because window %02X has %d pixels per line", byWindow,
                      static_cast<int>(dwPixels));
        return LLD_COMMUNICATION_ERROR;
    }
    m_State.adwBytesPerLine[iSide] = dwBytesPerLine;
    if (dwLines != 0) {
        m_State.aullExpectedBytes[iSide] = static_cast<std::uint64_t>(dwLines) * dwBytesPerLine;
    }
    m_State.dwPixelsPerLine = dwPixels;
    return LLD_SUCCESS;
}

LLDError CScanJob::ReadImageBlock(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, DWORD* pdwBoundary) {
    BlockRead block(pbyBufferOut, pstActualSizeOut, pdwBoundary);
    *pstActualSizeOut = 0;
    LLDError lResult = LLD_SUCCESS;
    for (;;) {
        // A cancel ends the job at the next step, whichever: before a buffer wait, an image read,
        // the other side or the next sheet.
        if (m_Host.CancelRequested()) {
            lResult = LLD_SCAN_CANCELED;
            break;
        }
        ++block.dwIdlePasses;
        BlockStep step = BlockStep::Proceed;
        if (m_State.bNeedStatus) {
            lResult = StatusPhase(pdwBoundary, &step);
            if (step == BlockStep::Proceed) {
                m_State.bNeedStatus = false;
            }
        }
        if (step == BlockStep::Proceed) {
            lResult = ReadPass(block, &step);
        }
        if (step == BlockStep::Return) {
            break;
        }
        if (block.dwIdlePasses > kMaxIdlePasses) {
            lResult = EndJob(pdwBoundary, LLD_COMMUNICATION_ERROR);
            break;
        }
    }
    if (lResult != LLD_SUCCESS) {
        // A failed Read hands out no data; a count left from a pass before the failure (the front
        // of a back-only job) would describe bytes the caller must not take.
        *pstActualSizeOut = 0;
    }
    if (StoppedForCancel(lResult)) {
        // The cancel's own steps end the job.
        *pdwBoundary = kBoundaryJobEnd;
        return lResult;
    }
    if (lResult == LLD_FEEDER_EMPTY) {
        *pdwBoundary = kBoundarySheetEnd;
    } else if (lResult != LLD_SUCCESS && *pdwBoundary != kBoundaryJobEnd) {
        *pdwBoundary = kBoundaryJobEnd;
        m_Host.SetNextBoundary(kBoundaryJobEnd);
        m_Host.FlushKeyEvents();
    }
    m_Host.SetState(*pdwBoundary == kBoundaryJobEnd ? ScannerState::Locked : ScannerState::Scanning);
    return lResult;
}

BYTE* CScanJob::ReadTarget(BlockRead& block, DWORD dwLimit, bool* pbScratch) {
    *pbScratch = false;
    if (SourceMode() != SOURCE_MODE_BACK || m_State.iCurrentSide != kFrontSide ||
        !m_State.abSideDone[kBackSide]) {
        return block.pbyBufferOut;
    }
    // The back has ended before the front: the rest of the front goes elsewhere, so the
    // caller's last back chunk and its count stay.
    if (block.hScratch == nullptr) {
        block.hScratch = GlobalAlloc(GMEM_FIXED, dwLimit);
    }
    *pbScratch = true;
    return static_cast<BYTE*>(block.hScratch);
}

LLDError CScanJob::StartSideRead(BlockRead& block, int iSide, BYTE byWindow) {
    if (m_State.aullBytesRead[iSide] != 0) {
        return LLD_SUCCESS;
    }
    m_State.abyPartLine[iSide].clear();
    const LLDError lMeasure = MeasurePageSide(iSide, byWindow);
    if (lMeasure != LLD_SUCCESS) {
        // The job ends here without draining the key events.
        *block.pdwBoundary = kBoundaryJobEnd;
        m_Host.SetNextBoundary(kBoundaryJobEnd);
        m_Host.SetState(ScannerState::Locked);
    }
    return lMeasure;
}

LLDError CScanJob::PrepareImageRead(BlockRead& block, ImageRead& read) {
    const int iSide = read.iSide;
    read.dwLimit = ChunkLimit(block.stBufferSize, iSide);
    if (read.dwLimit == 0) {
        KRN_LOG_ERROR(m_Log, u"Read failed because a buffer of %d bytes holds no line of %d bytes",
                      static_cast<int>(block.stBufferSize), static_cast<int>(m_State.adwBytesPerLine[iSide]));
        return EndJob(block.pdwBoundary, LLD_INVALID_PARAMETER);
    }
    read.pbyTarget = ReadTarget(block, read.dwLimit, &read.bScratch);
    if (read.pbyTarget == nullptr) {
        m_Host.CancelOperation();
        return EndJob(block.pdwBoundary, LLD_OUT_OF_MEMORY);
    }
    // A short read of data that trail the host may end inside a line: the part line waits for the
    // side's next read, in front of its bytes, so that a delivered chunk of uncompressed data is
    // whole lines.
    const std::vector<BYTE>& partLine = m_State.abyPartLine[iSide];
    read.bWholeLines = !read.bScratch && DescriptorInUse(iSide).byCompressionType == 0 &&
                       !(SourceMode() == SOURCE_MODE_BACK && iSide == kFrontSide);
    read.dwCarried = read.bWholeLines ? static_cast<DWORD>(partLine.size()) : 0;
    if (read.dwCarried != 0) {
        std::memcpy(read.pbyTarget, partLine.data(), read.dwCarried);
    }
    return LLD_SUCCESS;
}

bool CScanJob::ReadImage(ImageRead& read) {
    return m_EngineScanner.ReadImageData(read.dwLimit - read.dwCarried, read.pbyTarget + read.dwCarried,
                                         read.iSide == kBackSide, &read.bEndOfSide, &read.dwRead,
                                         &read.bShort, static_cast<BYTE>(m_State.dwPageNumber - 1),
                                         read.bSecondWindow);
}

void CScanJob::TakeImageRead(BlockRead& block, ImageRead& read) {
    const int iSide = read.iSide;
    if (read.bShort) {
        m_State.bNeedStatus = true;
    }
    m_Host.SetState(ScannerState::Scanning);
    std::vector<BYTE>& partLine = m_State.abyPartLine[iSide];
    read.dwChunk = read.dwCarried + read.dwRead;
    partLine.clear();
    if (read.bWholeLines && !read.bEndOfSide) {
        const DWORD dwOver = read.dwChunk % m_State.adwBytesPerLine[iSide];
        partLine.assign(read.pbyTarget + read.dwChunk - dwOver, read.pbyTarget + read.dwChunk);
        read.dwChunk -= dwOver;
    }
    if (!read.bScratch) {
        *block.pstActualSizeOut = read.dwChunk;
    }
    if (read.dwRead != 0) {
        block.dwIdlePasses = 0;
    }
    m_State.aullBytesRead[iSide] += read.dwRead;
    if (read.bEndOfSide) {
        m_State.abSideDone[iSide] = true;
    }
    for (int side : {kFrontSide, kBackSide}) {
        m_State.aullBytesReadCopy[side] = m_State.aullBytesRead[side] - m_State.abyPartLine[side].size();
    }
}

std::optional<LLDError> CScanJob::MeasureSideEnd(BlockRead& block, const ImageRead& read) {
    const int iSide = read.iSide;
    DWORD dwPixels = 0;
    DWORD dwLines = 0;
    if (!ReadPageImageInfo(read.byWindow, &dwPixels, &dwLines)) {
        if (SourceMode() == SOURCE_MODE_BACK && iSide == kFrontSide && !read.bScratch) {
            // The front of a back-only job is not delivered: no chunk waits to go out first,
            // and the device's error ends the job now. (Read into the scratch buffer, the
            // front leaves the back's last chunk in the caller's buffer, which goes out first.)
            return FailedCommandError();
        }
        *block.pdwBoundary = SideOpen() ? kBoundarySideEnd : kBoundarySheetEnd;
        return EndJobAfterChunk(block.pdwBoundary, FailedCommandError());
    }
    if (dwLines != 0 && DescriptorInUse(iSide).byCompressionType == 0) {
        m_State.aullExpectedBytes[iSide] =
            static_cast<std::uint64_t>(dwLines) * m_State.adwBytesPerLine[iSide];
    } else if (dwLines != 0) {
        m_State.aullLinesDelivered[iSide] = dwLines;
    }
    return std::nullopt;
}

LLDError CScanJob::InsideSide(BlockRead& block, const ImageRead& read, BlockStep* pStep) {
    if (SourceMode() == SOURCE_MODE_BACK && read.iSide == kFrontSide) {
        // Only the back is delivered: the next pass overwrites this front chunk.
        if (!read.bScratch) {
            *block.pstActualSizeOut = 0;
        }
        *pStep = BlockStep::NextPass;
        return LLD_SUCCESS;
    }
    if (read.bWholeLines && read.dwChunk == 0) {
        // Not a whole line yet: the next pass waits for more.
        *pStep = BlockStep::NextPass;
        return LLD_SUCCESS;
    }
    *block.pdwBoundary = kBoundaryInsideSide;
    return LLD_SUCCESS;
}

LLDError CScanJob::ReadPass(BlockRead& block, BlockStep* pStep) {
    *pStep = BlockStep::Return;
    ImageRead read;
    read.iSide = m_State.iCurrentSide;
    read.bSecondWindow = m_State.abSecondWindow[read.iSide];
    read.byWindow = WindowOf(read.iSide, read.bSecondWindow);
    const LLDError lStart = StartSideRead(block, read.iSide, read.byWindow);
    if (lStart != LLD_SUCCESS) {
        return lStart;
    }
    const LLDError lPrepare = PrepareImageRead(block, read);
    if (read.pbyTarget == nullptr) {
        return lPrepare;
    }
    if (!ReadImage(read)) {
        return ReadFailed(block, pStep);
    }
    TakeImageRead(block, read);
    if (read.bEndOfSide) {
        if (const std::optional<LLDError> lStop = MeasureSideEnd(block, read)) {
            return *lStop;
        }
    }
    if (m_State.bNeedStatus || read.bEndOfSide) {
        FollowUpPageStatuses(read.iSide, read.bEndOfSide);
    }
    if (!read.bEndOfSide) {
        return InsideSide(block, read, pStep);
    }
    return EndOfSide(block, read.bScratch, pStep);
}

void CScanJob::CutOverrun(BlockRead& block, bool bScratch, int iSide) {
    if (bScratch || DescriptorInUse(iSide).byCompressionType != 0) {
        return;
    }
    const SIZE_T stCut =
        OverrunCut(m_State.aullBytesRead[iSide], m_State.aullExpectedBytes[iSide], *block.pstActualSizeOut);
    *block.pstActualSizeOut -= stCut;
    m_State.aullBytesRead[iSide] -= stCut;
    m_State.aullBytesReadCopy[iSide] = m_State.aullBytesRead[iSide];
}

void CScanJob::SkipBlankBack(int iSide, const WindowDescriptor& frontMain) {
    if (SourceMode() == SOURCE_MODE_FRONT || frontMain.byBlankPageMode == 0 || !SideOpen()) {
        return;
    }
    PageStatus status{};
    const int iOther = 1 - iSide;
    if (ReadStatusOf(WindowOf(iOther, false), &status) && iSide == kFrontSide &&
        (status.byPageFlags & PAGE_STATUS_NO_IMAGE) != 0) {
        m_State.abSideDone[kBackSide] = true;
    }
}

LLDError CScanJob::SettlePageEnd(bool bSideOpen, const WindowDescriptor& frontMain) {
    LLDError lPageEnd = CheckPageEnd();
    const BYTE* pbyFront = reinterpret_cast<const BYTE*>(&frontMain);
    const bool bDoubleFeedCheck = (pbyFront[56] & 0x10) != 0;
    const bool bFoldedCornerCheck = (pbyFront[42] & 0x10) != 0;
    const bool bFeedCondition =
        ((lPageEnd == LLD_DOUBLE_FEED || lPageEnd == LLD_DOUBLE_FEED_WAITED) && bDoubleFeedCheck) ||
        ((lPageEnd == LLD_FOLDED_CORNER || lPageEnd == LLD_FOLDED_CORNER_WAITED) && bFoldedCornerCheck);
    if (SourceMode() != SOURCE_MODE_FRONT && bSideOpen && bFeedCondition) {
        // Held back until the sheet's other side is out.
        m_State.bDeferredPending = true;
        m_Host.SetPendingPageCondition(lPageEnd);
        return LLD_SUCCESS;
    }
    if (!bSideOpen && m_State.bDeferredPending) {
        lPageEnd = m_Host.PendingPageCondition();
        m_State.bDeferredPending = false;
        m_Host.SetPendingPageCondition(LLD_SUCCESS);
    }
    if (lPageEnd == LLD_DOUBLE_FEED_WAITED || lPageEnd == LLD_FOLDED_CORNER_WAITED) {
        m_State.lRestartCode = lPageEnd;
        return LLD_SUCCESS;
    }
    return lPageEnd;
}

std::optional<LLDError> CScanJob::StopAtPageLimit(DWORD* pdwBoundary) {
    *pdwBoundary = kBoundaryJobEnd;
    m_Host.FlushKeyEvents();
    m_EngineScanner.SetWindow(nullptr);
    m_Host.SetDeviceTimeout(kPageLimitTimeout);
    bool bPaper = false;
    BYTE bySize = 0;
    const bool bRead = m_EngineScanner.ReadDocument(&bPaper, &bySize);
    const LLDError lRead = bRead ? LLD_SUCCESS : FailedCommandError();
    m_Host.SetDeviceTimeout(m_Host.DeviceTimeout());
    if (!bRead) {
        return EndJobAfterChunk(pdwBoundary, lRead);
    }
    return std::nullopt;
}

LLDError CScanJob::GoToNextSheet(DWORD* pdwBoundary) {
    DWORD dwFilled = 0;
    BYTE byExtra = 0;
    const LLDError lNext = WaitForNextPage(&dwFilled, &byExtra);
    if (lNext == LLD_SUCCESS && dwFilled == 0) {
        *pdwBoundary = kBoundaryJobEnd;
        m_Host.FlushKeyEvents();
        m_EngineScanner.SetWindow(nullptr);
        return LLD_SUCCESS;
    }
    if (lNext != LLD_SUCCESS) {
        // No paper (7) and a stop after a feed condition end the job; any other code waits for
        // the next Read as well. Either way the sheet's last chunk goes out first.
        m_State.bNeedStatus = m_State.bNeedStatus || lNext == LLD_NO_PAPER;
        return EndJobAfterChunk(pdwBoundary, lNext);
    }
    return LLD_SUCCESS;
}

LLDError CScanJob::EndOfSide(BlockRead& block, bool bScratch, BlockStep* pStep) {
    DWORD* pdwBoundary = block.pdwBoundary;
    const int iSide = m_State.iCurrentSide;
    const WindowDescriptor& frontMain = *m_Settings.GetWindowDescription(false, false);
    CutOverrun(block, bScratch, iSide);
    SkipBlankBack(iSide, frontMain);
    const bool bSideOpen = SideOpen();
    *pdwBoundary = bSideOpen ? kBoundarySideEnd : kBoundarySheetEnd;
    const LLDError lPageEnd = SettlePageEnd(bSideOpen, frontMain);
    if (lPageEnd != LLD_SUCCESS) {
        return EndJobAfterChunk(pdwBoundary, lPageEnd);
    }
    const bool bLimitReached = m_State.dwPageLimit != 0 && m_State.dwSideEndCount > m_State.dwPageLimit;
    if (bLimitReached) {
        if (const std::optional<LLDError> lStop = StopAtPageLimit(pdwBoundary)) {
            return *lStop;
        }
    }
    if (bSideOpen) {
        // A duplex job delivers the chunk; a back-only job goes on reading until its sheet is
        // complete.
        if (SourceMode() != SOURCE_MODE_DUPLEX) {
            *pStep = BlockStep::NextPass;
        }
        return LLD_SUCCESS;
    }
    if (SourceMode() == SOURCE_MODE_BACK) {
        m_State.iCurrentSide = kBackSide;
    }
    if (m_State.lRestartCode != LLD_SUCCESS || bLimitReached) {
        m_State.bNeedStatus = true;
        return LLD_SUCCESS;
    }
    return GoToNextSheet(pdwBoundary);
}

LLDError CScanJob::EndJobAfterChunk(DWORD* pdwBoundary, LLDError lCode) {
    // A failed Read hands out no data: the chunk that ended a side would be lost with it. The
    // chunk goes out with its own boundary (2 while the sheet's other side is still to come, so
    // that a caller counting sides sees the sheet as it is) and the error ends the job at the
    // next Read.
    m_State.bDeferredPending = true;
    m_State.bEndAtNextRead = true;
    m_Host.SetPendingPageCondition(lCode);
    if (*pdwBoundary != kBoundarySideEnd) {
        *pdwBoundary = kBoundarySheetEnd;
    }
    return LLD_SUCCESS;
}

LLDError CScanJob::ReadFailed(BlockRead& block, BlockStep* pStep) {
    DWORD* pdwBoundary = block.pdwBoundary;
    const LLDError lSense = FailedCommandError();
    if (SourceMode() == SOURCE_MODE_FRONT) {
        return EndJob(pdwBoundary, lSense);
    }
    SenseData sense{};
    if (!m_EngineScanner.RequestSense(&sense) || (sense.SenseKey & (SENSE_FLAG_EOM | SENSE_FLAG_ILI)) == 0) {
        return EndJob(pdwBoundary, lSense);
    }
    const int iSide = m_State.iCurrentSide;
    const int iOther = 1 - iSide;
    if (DescriptorInUse(iSide).byCompressionType == 0 && m_State.abSideDone[iOther] &&
        m_State.aullBytesRead[iSide] >= m_State.aullBytesRead[iOther]) {
        m_State.abSideDone[iSide] = true;
    }
    const bool bOtherOpen = !m_State.abSideDone[iOther];
    if ((sense.SenseKey & SENSE_FLAG_ILI) != 0) {
        m_State.bNeedStatus = true;
        m_State.bSideSwitch = m_State.bSideSwitch || bOtherOpen;
    }
    if ((sense.SenseKey & SENSE_FLAG_EOM) != 0) {
        // A part line still held ends the side: it lies at the buffer's start already.
        const SIZE_T stPartLine = m_State.abyPartLine[iSide].size();
        m_State.abyPartLine[iSide].clear();
        m_State.aullBytesReadCopy[iSide] = m_State.aullBytesRead[iSide];
        m_State.abSideDone[iSide] = true;
        const bool bSideOpen = SideOpen();
        *pdwBoundary = bSideOpen ? kBoundarySideEnd : kBoundarySheetEnd;
        if (bSideOpen) {
            m_State.bNeedStatus = true;
            m_State.bSideSwitch = m_State.bSideSwitch || bOtherOpen;
        } else {
            // The sheet is complete without its page end: the next sheet starts from its status,
            // with nothing read on it yet.
            m_State.bNeedStatus = true;
            m_State.aullBytesRead[kFrontSide] = 0;
            m_State.aullBytesRead[kBackSide] = 0;
        }
        *block.pstActualSizeOut = stPartLine;
        return LLD_SUCCESS;
    }
    *pStep = BlockStep::NextPass;
    return LLD_SUCCESS;
}
