// The end of a side and of a sheet: CheckPageEnd collects what the device read on the sheet
// (control sheet, patch code) and the feed conditions of the front; WaitForNextPage decides
// whether the job goes on and waits for the next sheet.
#include "lld/core/read/ScanJob.h"

namespace {

// The masks below are tested against different bytes of the window record, so equal or
// neighbouring bits do not belong to one field: kFeedCheckBit serves bytes 42 and 56,
// kWaitedDoubleFeedBit byte 42 alone.
constexpr DWORD kFeedStatusTimeout = 30000;
constexpr BYTE kNoSizeDetection = 0x20;
constexpr BYTE kSheetDetectionBits = 0x0E;
constexpr BYTE kFeedCheckBit = 0x10;
constexpr BYTE kWaitedDoubleFeedBit = 0x08;
constexpr BYTE kSeparationStopsBit = 0x04;

// The offset counts from the start of the record and must stay below sizeof(WindowDescriptor). A
// change to the record's layout shifts what the offsets 42 and 56 used below refer to.
BYTE DescriptorByte(const WindowDescriptor& descriptor, std::size_t offset) {
    return reinterpret_cast<const BYTE*>(&descriptor)[offset];
}

} // namespace

// Works on the side in m_State.iCurrentSide. A failed support read returns its error at once,
// before the feed conditions are queried.
LLDError CScanJob::CheckPageEnd() {
    ++m_State.dwSideEndCount;
    const int iSide = m_State.iCurrentSide;
    const bool bBack = iSide == kBackSide;
    m_State.adwPatchCode[iSide] = 0;
    const WindowDescriptor& descriptor = *m_Settings.GetWindowDescription(bBack, false);
    // With this bit set both reads are skipped: the patch code stays at the 0 set above, and the
    // control sheet entry keeps its earlier value.
    if ((descriptor.byDocumentSize & kNoSizeDetection) == 0) {
        if ((descriptor.bySupportedFeatures_0x3E & kSheetDetectionBits) != 0) {
            ControlSheetInfo controlSheet{};
            // The cast keeps the low eight bits of the page number, so page 257 is asked for as 1.
            if (!m_EngineScanner.ReadSupportInfo(static_cast<BYTE>(m_State.dwPageNumber), bBack,
                                                 &controlSheet)) {
                return FailedCommandError();
            }
            m_State.awControlSheet[iSide] = controlSheet.wControlSheet;
        }
        // A control sheet takes precedence: the patch code is read only for a side whose control
        // sheet entry is 0.
        if (m_Settings.m_byPatchCodeDetection != 0 && m_State.awControlSheet[iSide] == 0) {
            PatchCodeInfo patchCode{};
            if (!m_EngineScanner.ReadSupportInfo(static_cast<BYTE>(m_State.dwPageNumber - 2), bBack,
                                                 &patchCode)) {
                return FailedCommandError();
            }
            m_State.adwPatchCode[iSide] = patchCode.dwPatchCode;
        }
    }
    const WindowDescriptor& frontMain = *m_Settings.GetWindowDescription(false, false);
    const bool bDoubleFeedCheck = (DescriptorByte(frontMain, 56) & kFeedCheckBit) != 0;
    const bool bFoldedCornerCheck = (DescriptorByte(frontMain, 42) & kFeedCheckBit) != 0;
    if (bBack || !(bDoubleFeedCheck || bFoldedCornerCheck)) {
        return LLD_SUCCESS;
    }
    m_Host.SetDeviceTimeout(kFeedStatusTimeout);
    FeedStatus status{};
    const bool bRead = m_EngineScanner.GetKeyEvent(&status);
    // The error is fetched directly after the command it belongs to, before the timeout is touched
    // again.
    const LLDError lRead = bRead ? LLD_SUCCESS : FailedCommandError();
    // Stands ahead of all the returns below, so that a failed read does not leave the 30000 in
    // force.
    m_Host.SetDeviceTimeout(m_Host.DeviceTimeout());
    if (!bRead) {
        // Error 6 and a missing sheet are not feed faults here, and the page end counts as a
        // success.
        return lRead == 6 || lRead == LLD_NO_PAPER ? LLD_SUCCESS : lRead;
    }
    // Tested before the folded corner, so a sheet with both flags is reported as a double feed.
    if ((status.byFeedDetect & FEED_STATUS_MULTIFEED) != 0) {
        return (DescriptorByte(frontMain, 42) & kWaitedDoubleFeedBit) != 0 ? LLD_DOUBLE_FEED_WAITED
                                                                           : LLD_DOUBLE_FEED;
    }
    if ((status.byFeedDetect & FEED_STATUS_DOG_EAR) != 0) {
        return LLD_FOLDED_CORNER_WAITED;
    }
    return LLD_SUCCESS;
}

// The front's request wins and the back's counts only when the front has none; 0 means neither
// side has one. WaitForNextPage and UpdateSettingsAfterPage both ask here, so they act on the same
// request.
WORD CScanJob::PageControlSheet() const {
    return m_State.awControlSheet[kFrontSide] != 0 ? m_State.awControlSheet[kFrontSide]
                                                   : m_State.awControlSheet[kBackSide];
}

LLDError CScanJob::WaitForNextPage(DWORD* pdwFilled, BYTE* pbExtra) {
    // This leaves awControlSheet alone, which is why the request can still be read afterwards.
    ClearSheetProgress();
    const WORD wRequest = PageControlSheet();
    if (wRequest != 0) {
        // The low byte is the type and the high byte its argument: 0x0205 gives type 5 with
        // argument 2, which ends the job unless the composition is already 5.
        const BYTE byType = static_cast<BYTE>(wRequest & 0xFF);
        const BYTE byArgument = static_cast<BYTE>(wRequest >> 8);
        const WindowDescriptor& frontMain = *m_Settings.GetWindowDescription(false, false);
        const BYTE byComposition = frontMain.byImgComposition;
        // A sheet that changes the settings ends the job: the next one starts with them.
        if ((byType == 1 && (frontMain.bySupportedFeatures_0x3E & kSeparationStopsBit) != 0) ||
            (byType == 3 && byComposition > 1) || (byType == 5 && byArgument == 1 && byComposition != 2) ||
            (byType == 5 && byArgument == 2 && byComposition != 5)) {
            *pdwFilled = 0;
            // Success with a fill of 0 tells the caller that no sheet follows; pbExtra is not
            // written on this path.
            return LLD_SUCCESS;
        }
    }
    if (m_Settings.m_byManualFeed != 0) {
        *pdwFilled = 1;
        // Manual feed reports a filled buffer without waiting for one.
        return LLD_SUCCESS;
    }
    BYTE bySide = 0;
    return WaitForDataBuffer(kDataBufferTimeout, pdwFilled, &bySide, pbExtra);
}
