// The page statuses of a sheet with automatic colour detection or blank-page discarding: which
// window of each side holds the image to deliver, which sides were discarded, and the reads of
// the windows not delivered that the device expects once per page (release reads, whose contents
// are not used).
#include "lld/core/read/ScanJob.h"

// The window ID carries both choices: one flag bit selects the back, another the second window.
// The page is counted from 0 here, so the first page, where dwPageNumber is 1, is asked for as 0.
bool CScanJob::ReadStatusOf(BYTE byWindow, PageStatus* pStatus) {
    *pStatus = PageStatus{};
    return m_EngineScanner.ReadPageStatus(pStatus, (byWindow & WINDOW_ID_BACK_FLAG) != 0,
                                          static_cast<BYTE>(m_State.dwPageNumber - 1),
                                          (byWindow & WINDOW_ID_SECOND_FLAG) != 0);
}

// Does not touch abSecondStatusRead, so other methods call it directly only for main windows;
// second windows go through ReadSecondWindowStatus.
void CScanJob::ReadReleaseStatus(BYTE byWindow) {
    PageStatus status{};
    ReadStatusOf(byWindow, &status);
}

// The flag records that the read was made, whatever its result, so that the follow-up methods can
// avoid asking for the same window again.
void CScanJob::ReadSecondWindowStatus(int iSide) {
    ReadReleaseStatus(iSide == kBackSide ? WINDOW_ID_BACK_SECOND : WINDOW_ID_FRONT_SECOND);
    m_State.abSecondStatusRead[iSide] = true;
}

void CScanJob::ReadMainWindowStatus(int iSide, bool bSecondWindowInUse) {
    PageStatus status{};
    ReadStatusOf(iSide == kBackSide ? WINDOW_ID_BACK : WINDOW_ID_FRONT, &status);
    // A side is only ever marked done here, never reopened; ClearSheetProgress does that for the
    // next sheet.
    if ((status.byPageFlags & PAGE_STATUS_NO_IMAGE) != 0) {
        m_State.abSideDone[iSide] = true;
    }
    // Without a second window the selection keeps its value, as the flag is evaluated only when
    // there are two windows to choose from.
    if (bSecondWindowInUse) {
        m_State.abSecondWindow[iSide] = (status.byWindowFlags & PAGE_STATUS_MAIN_WINDOW) == 0;
    }
}

// Picks the side and window to deliver next. Say both sides select their second window and the
// front has no image: the front's status moves the job to the back, the back's status returns it
// to the front, the front's second window is read, and since the front is done the job moves to
// the back again, whose second window is read last.
void CScanJob::ReadPageStatuses() {
    const bool bSecond = m_Settings.GetWindowDescription(false, false)->byAutoColorMode != 0;
    const BYTE bySourceMode = SourceMode();
    bool* abSelected = m_State.abSecondWindow;
    bool* abDone = m_State.abSideDone;
    // A reference, so each assignment switches the job's side at once and the tests further down
    // see the new side.
    int& iSide = m_State.iCurrentSide;

    // A side that has already selected its second window is not asked again for its main one.
    if (iSide == kFrontSide && !abSelected[kFrontSide]) {
        ReadMainWindowStatus(kFrontSide, bSecond);
        if (bySourceMode != SOURCE_MODE_FRONT && (abSelected[kFrontSide] || abDone[kFrontSide])) {
            iSide = kBackSide;
        }
    }
    if (bySourceMode == SOURCE_MODE_FRONT) {
        // Marked done so that tests of both sides treat the unscanned back as finished.
        abDone[kBackSide] = true;
    } else if (iSide == kBackSide && !abSelected[kBackSide]) {
        ReadMainWindowStatus(kBackSide, bSecond);
        if (abSelected[kBackSide] || abDone[kBackSide]) {
            // When the front waits with its second window it goes first. Otherwise its second
            // window will not be delivered and is only released.
            if (abSelected[kFrontSide]) {
                iSide = kFrontSide;
            } else {
                ReadSecondWindowStatus(kFrontSide);
            }
        }
    }
    if (!bSecond) {
        return;
    }
    if (bySourceMode == SOURCE_MODE_FRONT) {
        if (abSelected[kFrontSide]) {
            ReadSecondWindowStatus(kFrontSide);
        }
        return;
    }
    if (iSide == kFrontSide && abSelected[kFrontSide]) {
        ReadSecondWindowStatus(kFrontSide);
        if (abDone[kFrontSide]) {
            iSide = kBackSide;
        }
    }
    // Must follow the front's block, which may just have switched to the back. With both sides
    // done, the back's second window is read even if it was not selected.
    if (iSide == kBackSide && (abSelected[kBackSide] || (abDone[kFrontSide] && abDone[kBackSide]))) {
        ReadSecondWindowStatus(kBackSide);
    }
}

// Runs after image data of iSide. It may look ahead at the back, finishes the sheet if both sides
// are done, and otherwise requests a switch to the open side and makes the reads that fit.
void CScanJob::FollowUpPageStatuses(int iSide, bool bEndOfSide) {
    const WindowDescriptor& frontMain = *m_Settings.GetWindowDescription(false, false);
    const bool bSecond = frontMain.byAutoColorMode != 0;
    const bool* abSelected = m_State.abSecondWindow;
    const bool* abDone = m_State.abSideDone;
    const bool* abRead = m_State.abSecondStatusRead;
    if (SourceMode() == SOURCE_MODE_FRONT) {
        if (bSecond && m_State.bNeedStatus && !abSelected[kFrontSide]) {
            ReadSecondWindowStatus(kFrontSide);
        }
        return;
    }
    // The front just ended and the back has not been looked at.
    if (PageStatusesNeeded() && bEndOfSide && iSide == kFrontSide && !abSelected[kFrontSide] &&
        m_State.iCurrentSide == kFrontSide && !abDone[kBackSide] && m_State.aullBytesRead[kBackSide] == 0) {
        // May mark the back as done, which decides the branches below.
        ReadMainWindowStatus(kBackSide, bSecond);
        if (bSecond && abDone[kBackSide]) {
            // These reads set the flags behind abRead, so the block for two finished sides does
            // not repeat them.
            ReadSecondWindowStatus(kFrontSide);
            ReadSecondWindowStatus(kBackSide);
        }
    }
    // Both sides done: the second windows not yet read; else the switch to the open side.
    if (abDone[kFrontSide] && abDone[kBackSide]) {
        if (bSecond && !abRead[kFrontSide]) {
            ReadSecondWindowStatus(kFrontSide);
        }
        if (bSecond && !abRead[kBackSide]) {
            ReadSecondWindowStatus(kBackSide);
        }
        return;
    }
    const int iCurrent = m_State.iCurrentSide;
    // The other side is found as 1 - iCurrent, which relies on the two side constants being 0 and
    // 1.
    if (!abDone[1 - iCurrent]) {
        m_State.bSideSwitch = true;
        // The switch happens in the status phase, which a side's end must therefore run.
        if (bEndOfSide) {
            m_State.bNeedStatus = true;
        }
    }
    if (!bSecond) {
        return;
    }
    if (m_State.bSideSwitch) {
        FollowUpBeforeSwitch(iCurrent);
    } else {
        FollowUpWithoutSwitch(iCurrent);
    }
}

// Acts in four of the eight combinations of current side and selected windows. In each, the window
// the other side does not deliver is read first, unless that side is done, and then the one the
// current side does not deliver. With the front current on its main window and the back on its
// second, that is the back's main window, then the front's second.
void CScanJob::FollowUpBeforeSwitch(int iCurrent) {
    const bool* abSelected = m_State.abSecondWindow;
    const bool* abDone = m_State.abSideDone;
    const bool bFrontSelected = abSelected[kFrontSide];
    const bool bBackSelected = abSelected[kBackSide];
    if (iCurrent == kBackSide && bFrontSelected && bBackSelected) {
        if (!abDone[kFrontSide]) {
            ReadReleaseStatus(WINDOW_ID_FRONT);
        }
        ReadReleaseStatus(WINDOW_ID_BACK);
    } else if (iCurrent == kFrontSide && !bFrontSelected && bBackSelected) {
        if (!abDone[kBackSide]) {
            ReadReleaseStatus(WINDOW_ID_BACK);
        }
        ReadSecondWindowStatus(kFrontSide);
    } else if (iCurrent == kBackSide && !bFrontSelected && !bBackSelected) {
        if (!abDone[kFrontSide]) {
            ReadSecondWindowStatus(kFrontSide);
        }
        ReadSecondWindowStatus(kBackSide);
    } else if (iCurrent == kFrontSide && bFrontSelected && !bBackSelected) {
        if (!abDone[kBackSide]) {
            ReadSecondWindowStatus(kBackSide);
        }
        ReadReleaseStatus(WINDOW_ID_FRONT);
    }
}

// Reached only when the other side is done and the current one still open, since an open other
// side would have set bSideSwitch. The current side's unselected window is always read; the other
// side's second window only if it has not been read yet.
void CScanJob::FollowUpWithoutSwitch(int iCurrent) {
    const bool* abSelected = m_State.abSecondWindow;
    const bool* abRead = m_State.abSecondStatusRead;
    if (iCurrent == kBackSide) {
        // This test and the one after the back's own read exclude each other through abSelected:
        // the back's selection decides whether the front's second window comes before or after it,
        // and it is read once at most.
        if (!abRead[kFrontSide] && !abSelected[kBackSide]) {
            ReadSecondWindowStatus(kFrontSide);
        }
        if (!abSelected[kBackSide]) {
            ReadSecondWindowStatus(kBackSide);
        } else {
            ReadReleaseStatus(WINDOW_ID_BACK);
        }
        if (!abRead[kFrontSide] && abSelected[kBackSide]) {
            ReadSecondWindowStatus(kFrontSide);
        }
        return;
    }
    // A selected second window of the back is read before the front's window, an unselected one
    // after it.
    if (!abRead[kBackSide] && abSelected[kBackSide]) {
        ReadSecondWindowStatus(kBackSide);
    }
    if (!abSelected[kFrontSide]) {
        ReadSecondWindowStatus(kFrontSide);
    } else {
        ReadReleaseStatus(WINDOW_ID_FRONT);
    }
    if (!abRead[kBackSide] && !abSelected[kBackSide]) {
        ReadSecondWindowStatus(kBackSide);
    }
}
