// PrepareScan: the start of a scan job at its first Read. The device is waited for, the
// background line prepared, the support information read again, the clock, gamma tables,
// windows, imprinter, patch-code and feed parameters sent in their order, and the scan started
// when paper is there. WaitScannerReady is the ready wait it begins with.
#include <algorithm>
#include <cstring>

#include "interfaces/ScanLLDResults.h"
#include "lld/core/read/ScanJob.h"
#include "lld/device/access/DeviceWait.h"
#include "lld/device/commands/EngineCommandCodes.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "lld/settings/tone/GammaTables.h"
#include "platform/kernel32/clock.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"

namespace {

// Milliseconds, like the pause below: WaitScannerReady compares this with a GetTickCount
// difference, so a scanner that stays not ready is given up after 100 seconds.
constexpr DWORD kReadyTimeout = 100000;
constexpr DWORD kReadyRetryPause = 100;
constexpr BYTE kGammaDownload = 0x80;
constexpr BYTE kContinuousPages = 1;
constexpr WORD kManualFeedWaitForever = 0xFFFF;
constexpr std::size_t kGammaEntries = 256;
constexpr BYTE kCompositionLineArt = 0;

// Per side, the three tables that go to the device.
struct SideTables {
    BYTE abyRed[kGammaEntries];
    BYTE abyGreen[kGammaEntries];
    BYTE abyBlue[kGammaEntries];
};

// Reads 256 entries without a length or null check, so the caller has to pass a full table. A
// single entry that differs from its own index makes the answer false.
bool IsIdentity(const BYTE* pbyTable) {
    for (std::size_t i = 0; i < kGammaEntries; ++i) {
        if (pbyTable[i] != static_cast<BYTE>(i)) {
            return false;
        }
    }
    return true;
}

} // namespace

// The 1-bit case drops a remainder: 2550 pixels give 318 bytes, and fewer than 8 pixels give 0,
// which MeasureSide refuses. Any depth other than 1 or 8 counts as three bytes per pixel.
DWORD BytesPerLineOf(DWORD dwPixels, BYTE byBitsPerPixel) {
    switch (byBitsPerPixel) {
    case 1:
        return dwPixels / 8;
    case 8:
        return dwPixels;
    default:
        return dwPixels * 3;
    }
}

// Asks the device for the 16-byte description of one window; the 0x10 in the command is the
// transfer length and has to match the info buffer. The first two 4-byte values arrive high byte
// first, so 00 00 09 F6 becomes 2550 pixels. When the command fails, both outputs keep what the
// caller had in them.
bool CScanJob::ReadPageImageInfo(BYTE byWindow, DWORD* pdwPixels, DWORD* pdwLines) {
    const BYTE cdb[10] = {engine_commands::opcode::kRead10,
                          0x00,
                          engine_commands::read_type::kPageImageInfo,
                          0x00,
                          0x00,
                          byWindow,
                          0x00,
                          0x00,
                          0x10,
                          0x00};
    BYTE info[16] = {};
    if (!m_EngineScanner.DoSCSICommand(cdb, sizeof(cdb), info, sizeof(info), SCSI_DIRECTION_READ, true)) {
        return false;
    }
    *pdwPixels = static_cast<DWORD>(info[0]) << 24 | static_cast<DWORD>(info[1]) << 16 |
                 static_cast<DWORD>(info[2]) << 8 | info[3];
    *pdwLines = static_cast<DWORD>(info[4]) << 24 | static_cast<DWORD>(info[5]) << 16 |
                static_cast<DWORD>(info[6]) << 8 | info[7];
    return true;
}

// The first source record speaks for the whole job: it decides whether back windows are set and
// how many side ends make up the page limit.
BYTE CScanJob::SourceMode() {
    return m_Settings.m_aSourceRecords[0].bySourceMode;
}

// Polls until the sense data means something other than "not ready", the time runs out or a cancel
// is seen. The time is checked before the sense code, so a device that answers too late still
// gives LLD_TIMEOUT_EXPIRED.
LLDError CScanJob::WaitScannerReady(DWORD dwTimeout) {
    CTracedCall trace(m_Log, u"WaitScannerReady", TraceDetail::WithData, ReturnsNothing(),
                      u"WaitScannerReady Params: dwTimeout= %d ms", static_cast<int>(dwTimeout));
    const DWORD dwStart = GetTickCount();
    for (;;) {
        // A caller that cancels (or has gone, and its release cancels) does not hold the scanner
        // for the whole wait.
        if (m_Host.CancelRequested()) {
            return LLD_SCAN_CANCELED;
        }
        if (m_EngineScanner.TestUnitReady()) {
            // A device that reports ready but refuses this command gets a pause of 100 ms before
            // the checks below decide whether to go round again.
            if (!m_EngineScanner.SetWindow(nullptr)) {
                PauseForCancel(kReadyRetryPause);
            }
        }
        // Unsigned subtraction is the elapsed time across a wrap of the tick count as well.
        const DWORD dwElapsed = GetTickCount() - dwStart;
        if (dwElapsed > dwTimeout) {
            return LLD_TIMEOUT_EXPIRED;
        }
        const LLDError lSense = m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
        // 3 is LLD_NOT_READY, the one code that keeps the loop going. Success and any real error,
        // such as a paper jam (2), both leave here, so the caller has to test the result.
        if (lSense != 3) {
            return lSense;
        }
        // The device is asked again at once, for as long as it warms up: between two polls the
        // thread's queued messages get their turn, so that a cancel (or the release of a caller
        // that has gone) reaches the check above and the thread's other callers are answered.
        DispatchMessagesBetweenCommands();
    }
}

// Sizes one line for each side from the widest scan, not from the window's own width. Width times
// resolution is divided by 1000 and rounded down to a multiple of 8 pixels: a width of 8500 at 300
// gives 2550000 / 8000 = 318, times 8 = 2544 pixels. That is 7632 bytes in colour or 318 in line
// art, and the buffer holds twice as much. FillBackground writes the contents later.
LLDError CScanJob::PrepareBackground(const WindowDescriptor& frontMain) {
    const DWORD dwPixels = m_Settings.m_dwMaxScanWidth * frontMain.wXRes / 8000 * 8;
    DWORD dwBytes = dwPixels;
    if (frontMain.byImgComposition == kCompositionColour) {
        dwBytes = dwPixels * 3;
    } else if (frontMain.byImgComposition == kCompositionLineArt) {
        dwBytes = (dwPixels + 7) / 8;
    }
    const DWORD dwLength = 2 * dwBytes;
    // Cleared before the buffer is asked for, so that a failed allocation does not leave the
    // length of an earlier job beside a null pointer.
    m_dwBackgroundLength = 0;
    m_pbyBackground = m_Host.NewBackground(dwLength);
    if (m_pbyBackground == nullptr) {
        KRN_LOG_ERROR(m_Log, u"ReadBackground failed because malloc(%d) failed", static_cast<int>(dwLength));
        return LLD_OUT_OF_MEMORY;
    }
    m_dwBackgroundLength = dwLength;
    return LLD_SUCCESS;
}

// The first half of the buffer is the front line and the second half the back line, each filled
// with one constant byte. The device's feature bits pick the byte per side: entry 1 or 0 for the
// front, 3 or 2 for the back. PrepareBackground must have succeeded before.
void CScanJob::FillBackground(const SupportInfo& support) {
    const DWORD dwHalf = m_dwBackgroundLength / 2;
    const BYTE* pbyFill = m_Settings.m_abyBackgroundFill;
    const BYTE byFront =
        (support.bySupportedFeatures & SUPPORT_FRONT_BACKGROUND) != 0 ? pbyFill[1] : pbyFill[0];
    const BYTE byBack =
        (support.bySupportedFeatures & SUPPORT_BACK_BACKGROUND) != 0 ? pbyFill[3] : pbyFill[2];
    std::fill(m_pbyBackground, m_pbyBackground + dwHalf, byFront);
    std::fill(m_pbyBackground + dwHalf, m_pbyBackground + m_dwBackgroundLength, byBack);
}

void CScanJob::SendLocalTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    ClockData clock{};
    // The year goes out as an offset from 1900 so that it fits a byte: 2024 is sent as 124.
    clock.byYear = static_cast<BYTE>(now.wYear - 1900);
    clock.byMonth = static_cast<BYTE>(now.wMonth);
    clock.byDay = static_cast<BYTE>(now.wDay);
    clock.byHour = static_cast<BYTE>(now.wHour);
    clock.byMinute = static_cast<BYTE>(now.wMinute);
    clock.bySecond = static_cast<BYTE>(now.wSecond);
    m_EngineScanner.SetTime(&clock);
}

// Sends the tables of both sides, front first, even for a job that scans only the front. Without a
// download the identity flag has to go false, because it also stands for tables having been sent;
// otherwise it starts true from the job reset and SendSideGamma can only clear it.
LLDError CScanJob::DownloadGammaTables(const WindowDescriptor& frontMain) {
    if (frontMain.byGammaCorrection != kGammaDownload) {
        m_State.bGammaIdentity = false;
        return LLD_SUCCESS;
    }
    for (const bool bBack : {false, true}) {
        const LLDError lResult = SendSideGamma(bBack, frontMain);
        if (lResult != LLD_SUCCESS) {
            return lResult;
        }
    }
    return LLD_SUCCESS;
}

// Builds and sends one side's tables. The work is done on local copies, because BuildGammaTable
// writes into the table it is given and the settings' own tables must stay as they are for the
// next job. The qualifier tells the device which table it gets: 1, 2 and 3 for the colours at 24
// bits, 4 at 8 bits, 0 for a 1-bit or second window.
LLDError CScanJob::SendSideGamma(bool bBack, const WindowDescriptor& frontMain) {
    const BYTE byBitsPerPixel = frontMain.byBitsPerPixel;
    const bool bSecondWindow = frontMain.byAutoColorMode != 0;
    SideTables tables{};
    BYTE* pbyRed = nullptr;
    BYTE* pbyGreen = nullptr;
    BYTE* pbyBlue = nullptr;
    WORD wSize = 0;
    m_Settings.GetGammaTable(&pbyRed, &pbyGreen, &pbyBlue, &wSize, !bBack, frontMain.byImgComposition);
    if (pbyRed == nullptr || pbyGreen == nullptr || pbyBlue == nullptr) {
        return LLD_DRIVER_FAILURE;
    }
    std::memcpy(tables.abyRed, pbyRed, kGammaEntries);
    std::memcpy(tables.abyGreen, pbyGreen, kGammaEntries);
    std::memcpy(tables.abyBlue, pbyBlue, kGammaEntries);
    const GammaParamRecord& params = *m_Settings.GetWindowDescription(bBack, false, kGammaRecordForm);
    for (BYTE* pbyTable : {tables.abyRed, tables.abyGreen, tables.abyBlue}) {
        BuildGammaTable(pbyTable, params);
    }
    // Once false, the flag stays false, so a plain back side cannot undo what the front found.
    // Green and blue count only for compositions above 1; below that only the red table is looked
    // at.
    if (m_State.bGammaIdentity) {
        m_State.bGammaIdentity =
            IsIdentity(tables.abyRed) &&
            (frontMain.byImgComposition <= 1 || (IsIdentity(tables.abyGreen) && IsIdentity(tables.abyBlue)));
    }
    auto send = [&](const BYTE* pbyTable, BYTE byQualifier) {
        return m_EngineScanner.SendGammaCorrData(pbyTable, byQualifier, bBack);
    };
    if (byBitsPerPixel == 24 &&
        !(send(tables.abyRed, 1) && send(tables.abyGreen, 2) && send(tables.abyBlue, 3))) {
        return FailedCommandError();
    }
    // With a second window, qualifier 0 carries the table built from that window's descriptor and
    // parameters; a 1-bit main window uses the qualifier only when there is no second one. A
    // single table goes out, so only the red pointer is needed.
    if (bSecondWindow) {
        const WindowDescriptor& frontSecond = *m_Settings.GetWindowDescription(false, true);
        m_Settings.GetGammaTable(&pbyRed, &pbyGreen, &pbyBlue, &wSize, !bBack, frontSecond.byImgComposition);
        if (pbyRed == nullptr) {
            return LLD_DRIVER_FAILURE;
        }
        std::memcpy(tables.abyRed, pbyRed, kGammaEntries);
        BuildGammaTable(tables.abyRed, *m_Settings.GetWindowDescription(bBack, true, kGammaRecordForm));
        if (!send(tables.abyRed, 0)) {
            return FailedCommandError();
        }
    } else if (byBitsPerPixel == 1 && !send(tables.abyRed, 0)) {
        return FailedCommandError();
    }
    if (byBitsPerPixel == 8 && !send(tables.abyRed, 4)) {
        return FailedCommandError();
    }
    return LLD_SUCCESS;
}

LLDError CScanJob::SetOneWindow(const WindowDescriptor& descriptor) {
    WindowData window{};
    window.Descriptor = descriptor;
    if (!m_EngineScanner.SetWindow(&window)) {
        return FailedCommandError();
    }
    return LLD_SUCCESS;
}

// Stores the measurement for this side and every later one: the front's values also stand for the
// back until the back is measured itself. 2544 pixels at 24 bits and 3300 lines give 7632 bytes
// per line and 25185600 expected bytes. The pixel count is one value for both sides, so the last
// measured side sets it.
LLDError CScanJob::MeasureSide(int iSide, BYTE byWindow, BYTE byBitsPerPixel) {
    DWORD dwPixels = 0;
    DWORD dwLines = 0;
    if (!ReadPageImageInfo(byWindow, &dwPixels, &dwLines)) {
        return FailedCommandError();
    }
    const DWORD dwBytesPerLine = BytesPerLineOf(dwPixels, byBitsPerPixel);
    if (dwBytesPerLine == 0) {
        // No line to divide a chunk into: the device described a window that cannot be.
        KRN_LOG_ERROR(m_Log, u"PrepareScan failed because window %02X has %d pixels per line", byWindow,
                      static_cast<int>(dwPixels));
        return LLD_COMMUNICATION_ERROR;
    }
    m_State.dwPixelsPerLine = dwPixels;
    for (int side = iSide; side <= kBackSide; ++side) {
        m_State.adwBytesPerLine[side] = dwBytesPerLine;
        m_State.aullExpectedBytes[side] = static_cast<std::uint64_t>(dwLines) * dwBytesPerLine;
    }
    return LLD_SUCCESS;
}

// A window is measured only after it has been set, since the measurement asks the device about
// that window. Each step runs only while the ones before it succeeded, so the first error is the
// one returned.
LLDError CScanJob::SetScanWindows(const WindowDescriptor& frontMain) {
    const bool bSecondWindow = frontMain.byAutoColorMode != 0;
    const WindowDescriptor frontSecond = *m_Settings.GetWindowDescription(false, true);
    LLDError lResult = SetOneWindow(frontMain);
    if (lResult == LLD_SUCCESS && bSecondWindow) {
        lResult = SetOneWindow(frontSecond);
    }
    if (lResult == LLD_SUCCESS) {
        lResult = MeasureSide(kFrontSide, WINDOW_ID_FRONT, frontMain.byBitsPerPixel);
    }
    // A front-only job ends here, with the back's line size and expected bytes still copied from
    // the front.
    if (lResult != LLD_SUCCESS || SourceMode() == SOURCE_MODE_FRONT) {
        return lResult;
    }
    // The back windows are the front ones under the back identifiers, with the back's own
    // per-source control byte.
    WindowDescriptor backMain = frontMain;
    backMain.byWindowIdentifier = WINDOW_ID_BACK;
    backMain.bySourceControl = m_Settings.GetWindowDescription(true, false)->bySourceControl;
    lResult = SetOneWindow(backMain);
    if (lResult == LLD_SUCCESS && bSecondWindow) {
        WindowDescriptor backSecond = frontSecond;
        backSecond.byWindowIdentifier = WINDOW_ID_BACK_SECOND;
        backSecond.bySourceControl = m_Settings.GetWindowDescription(true, true)->bySourceControl;
        lResult = SetOneWindow(backSecond);
    }
    if (lResult == LLD_SUCCESS) {
        lResult = MeasureSide(kBackSide, WINDOW_ID_BACK, frontMain.byBitsPerPixel);
    }
    return lResult;
}

// Sends only what the settings switch on. An imprinter also needs the device's feature bit; one
// that is enabled but not present is passed over without an error.
LLDError CScanJob::SendJobParameters(const SupportInfo& support) {
    if (m_Settings.m_byTopBeforeEnabled != 0 &&
        (support.bySupportedFeatures & SUPPORT_FRONT_PRE_IMPRINTER) != 0 &&
        !SendImprinter(m_Settings.m_TopBeforeImprinter, true)) {
        return FailedCommandError();
    }
    if (m_Settings.m_byBottomAfterEnabled != 0 &&
        (support.bySupportedFeatures & SUPPORT_BACK_POST_IMPRINTER) != 0 &&
        !SendImprinter(m_Settings.m_BottomAfterImprinter, false)) {
        return FailedCommandError();
    }
    if (m_Settings.m_byPatchCodeDetection != 0) {
        // The command leaves its record in wire order: it gets a copy.
        PatchCodeRecord record = m_Settings.m_PatchCodeRecord;
        if (!m_EngineScanner.SetBarcodeParams(&record)) {
            return FailedCommandError();
        }
    }
    if (m_Settings.m_byManualFeed != 0 && !m_EngineScanner.SetManualFeedTimeout(kManualFeedWaitForever)) {
        return FailedCommandError();
    }
    return LLD_SUCCESS;
}

bool CScanJob::SendImprinter(const ImprinterRecord& stored, bool bFront) {
    // The stored record keeps its text length in byte 4, which the command clears.
    ImprinterRecord record = stored;
    // Read before the command runs, and limited to the size of the text field, so that a larger
    // stored count cannot reach past the text.
    const BYTE byLength = std::min<BYTE>(record.byReserved_0x04[0], IMPRINTER_TEXT_LENGTH);
    return m_EngineScanner.SetImprinterParams(&record, byLength, bFront);
}

// Feeds only when the device reports paper. No paper and a refused scan command both come back as
// LLD_NO_PAPER, while a failed paper query reports its own device error.
LLDError CScanJob::StartScan() {
    bool bPaper = false;
    BYTE bySize = 0;
    if (!m_EngineScanner.ReadDocument(&bPaper, &bySize)) {
        return FailedCommandError();
    }
    if (!bPaper || !m_EngineScanner.Scan()) {
        return LLD_NO_PAPER;
    }
    m_State.abSecondWindow[kFrontSide] = false;
    m_State.abSecondWindow[kBackSide] = false;
    // Set last, after the scan has really started: after any earlier failure the boundary still
    // says job end, so the next PrepareScan does the whole set-up again.
    m_Host.SetNextBoundary(kBoundaryInsideSide);
    return LLD_SUCCESS;
}

// Does nothing and reports success while a job is running, so it can be called at every Read. The
// trace holds the address of lResult, which is why each exit assigns it before returning.
LLDError CScanJob::PrepareScan() {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(m_Log, u"PrepareScan", TraceDetail::WithData, ReturnsInt(&lResult));
    if (m_Host.NextBoundary() != kBoundaryJobEnd) {
        return lResult;
    }
    // The job state of a new job.
    m_State = ScanJobState{};
    // This condition lives in the host, not in ScanJobState, so the reset above does not reach it;
    // a double feed left from the last job would otherwise carry over.
    m_Host.SetPendingPageCondition(LLD_SUCCESS);
    m_Settings.m_byAlternateSet = 0;
    const WindowDescriptor frontMain = *m_Settings.GetWindowDescription(false, false);
    if (frontMain.byContinuScanningPage == kContinuousPages) {
        // Counted in side ends, not sheets: one sheet is 1 side end when only the front is scanned
        // and 2 otherwise. Without this setting the limit stays 0, which means none.
        m_State.dwPageLimit = SourceMode() == SOURCE_MODE_FRONT ? 1 : 2;
    }

    lResult = WaitScannerReady(kReadyTimeout);
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    m_EngineScanner.SetWindow(nullptr);

    lResult = PrepareBackground(frontMain);
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    SupportInfo support{};
    if (!m_EngineScanner.ReadSupportInfo(&support)) {
        LogError(u"GetScannerCfg failed because ReadSupportInfo() failed");
        lResult = LLD_DRIVER_FAILURE;
        return lResult;
    }
    ChangeDeviceValues([&](EngineDeviceValues& values) { values.supportInfo = support; });
    m_Settings.ApplyNvData();
    // Has to wait until here: it needs the buffer from PrepareBackground and the feature bits just
    // read.
    FillBackground(support);

    // The clock is sent only when an imprinter is switched on, and before the imprinter records go
    // out in SendJobParameters.
    if (m_Settings.m_byTopBeforeEnabled != 0 || m_Settings.m_byBottomAfterEnabled != 0) {
        SendLocalTime();
    }
    lResult = DownloadGammaTables(frontMain);
    if (lResult == LLD_SUCCESS) {
        lResult = SetScanWindows(frontMain);
    }
    if (lResult == LLD_SUCCESS) {
        lResult = SendJobParameters(support);
    }
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    m_State.bNeedStatus = true;
    // A cancel that came while the job was being set up: no sheet is fed for it.
    if (m_Host.CancelRequested()) {
        lResult = LLD_SCAN_CANCELED;
        return lResult;
    }
    lResult = StartScan();
    return lResult;
}
