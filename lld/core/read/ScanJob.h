// CScanJob: the page engine of one scanner object. It owns the state of the job that runs (where
// it stands on the sheet and side, what it has read, what the device said about the sheet), the
// preparation, the passes and side steps of each Read, the chunk metadata and its cache. It is
// handed the command layer and the settings of the scanner, and reaches the scanner object only
// through IScanJobHost; the scanner object's members of the same names call into it.
#pragma once

#include <optional>
#include <string>

#include "interfaces/ScanLLD.h"
#include "lld/core/read/BlockRead.h"
#include "lld/core/read/MetadataCache.h"
#include "lld/core/read/ScanJobHost.h"
#include "lld/core/read/ScanJobState.h"
#include "lld/device/commands/EngineInterface.h"
#include "lld/device/records/QueryRecords.h"
#include "lld/settings/model/EngineSettings.h"
#include "support/log/LogClient.h"

class MSXML6StoreBSTR;
struct MetadataRequest;

// The error of the command that just failed on commands; never 0.
LLDError CommandFailure(CEngineInterface& commands);

class CScanJob {
public:
    // Every reference outlives the job; log is the client whose lines the job writes (the
    // scanner object's own).
    CScanJob(CEngineInterface& commands, CScannerSettings_Eng& settings, CLogClient& log, IScanJobHost& host);

    CScanJob(const CScanJob&) = delete;
    CScanJob& operator=(const CScanJob&) = delete;

    // One chunk of the job; the first Read of a job prepares it through the host's PrepareScan.
    LLDError Read(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut, DWORD* pdwBoundary);
    // The start of a job: the device prepared and the scan started.
    LLDError PrepareScan();
    LLDError WaitScannerReady(DWORD dwTimeout);
    // The page engine of one Read.
    LLDError ReadImageBlock(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, DWORD* pdwBoundary);
    // pbySide (may be null): the side whose data waits, 00h or 80h; pbExtra (may be null): 1 for
    // a stop after a double feed or folded corner.
    LLDError WaitForDataBuffer(DWORD dwTimeout, DWORD* pdwFilled, BYTE* pbySide, BYTE* pbExtra);
    LLDError CheckPageEnd();
    LLDError WaitForNextPage(DWORD* pdwFilled, BYTE* pbExtra);
    bool GenerateMetaData(DWORD dwBytes, bool bEndOfImage, BSTR* pstrMetaData,
                          const std::u16string& strDocumentSourceID, bool bBack);

    // How long a read waits for the scanner to fill its data buffer.
    static constexpr DWORD kDataBufferTimeout = 100000;

    ScanJobState& State() { return m_State; }
    // For tests: false makes every chunk's metadata go through the whole document work.
    void UseMetadataCache(bool bUse) { m_bUseMetadataCache = bUse; }

protected:
    // A step's result that means it stopped for a cancel request.
    bool StoppedForCancel(LLDError lCode) const {
        return lCode == LLD_SCAN_CANCELED && m_Host.CancelRequested();
    }
    // The error of the command that just failed; never 0.
    LLDError FailedCommandError();
    void LogError(const WCHAR* pszLine);
    // The pause between two queries of a wait, window messages dispatched meanwhile; it ends early
    // when a cancel comes.
    void PauseForCancel(DWORD dwMilliseconds);

    // Read's own steps (ReadEngine.cpp).
    LLDError ReadChunk(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut, DWORD* pdwBoundary);
    // ReadChunk's steps, each raising the ScanJobError that ends the job: the job's start at its
    // first Read; the deferred page condition at a sheet's boundary (or the Read after the chunk
    // that found it); the chunk's lines counted, its metadata made and kept, and a finished
    // page's control sheet applied.
    void StartJob();
    void RaiseDeferredCondition(bool bSheetBoundary);
    void DeliverChunk(LLDError lResult, const SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
                      const DWORD* pdwBoundary);
    // The restart after a waited double feed or folded corner; true when Read returns *plResult.
    bool RestartScan(DWORD* pdwBoundary, LLDError* plResult);
    // Side-done and side-switch flags, deferred error, bytes read and restart code cleared; the
    // next pass asks for the status.
    void ClearSheetProgress();
    // The job ends: boundary 6, key events drained, state Locked, an empty SET WINDOW; lCode back.
    LLDError EndJob(DWORD* pdwBoundary, LLDError lCode);
    // The job ends with lCode on the next Read, so that this Read still delivers the chunk that
    // ended a side: boundary 3, the code pending; 0 back.
    LLDError EndJobAfterChunk(DWORD* pdwBoundary, LLDError lCode);
    // The front descriptor that the side's image comes from: 00h, or 40h for the second window.
    const WindowDescriptor& DescriptorInUse(int iSide);
    BYTE SourceMode();
    // The control sheet of the finished page applied to the settings (PageSettingsUpdate.cpp).
    void UpdateSettingsAfterPage();
    // The page's control-sheet request: the front's word, else the back's.
    WORD PageControlSheet() const;
    // The 16-byte page image information of a window: pixels per line and lines (0 while the
    // device has not measured the side).
    bool ReadPageImageInfo(BYTE byWindow, DWORD* pdwPixels, DWORD* pdwLines);

    // The preparation's steps (ScanPreparation.cpp).
    LLDError PrepareBackground(const WindowDescriptor& frontMain);
    void FillBackground(const SupportInfo& support);
    void SendLocalTime();
    LLDError DownloadGammaTables(const WindowDescriptor& frontMain);
    LLDError SendSideGamma(bool bBack, const WindowDescriptor& frontMain);
    LLDError SetScanWindows(const WindowDescriptor& frontMain);
    LLDError SetOneWindow(const WindowDescriptor& descriptor);
    // Bytes per line and expected bytes of iSide (and of the back, for the front) from the page
    // image information of byWindow.
    LLDError MeasureSide(int iSide, BYTE byWindow, BYTE byBitsPerPixel);
    LLDError SendJobParameters(const SupportInfo& support);
    bool SendImprinter(const ImprinterRecord& stored, bool bFront);
    LLDError StartScan();

    // The page engine's passes (ReadImageBlock.cpp, PageStatusReads.cpp, DataBufferWait.cpp).
    LLDError StatusPhase(DWORD* pdwBoundary, BlockStep* pStep);
    // StatusPhase's steps: a new sheet's flags cleared and, with manual feed, its paper checked;
    // a sheet with nothing to deliver passed over to the next one.
    LLDError StartSheet(DWORD* pdwBoundary, BlockStep* pStep);
    LLDError SkipEmptySheet(DWORD* pdwBoundary, BlockStep* pStep);
    LLDError ManualFeedPaperCheck(DWORD* pdwBoundary, BlockStep* pStep);
    // A buffer wait of the status phase that failed or found no data.
    LLDError BufferWaitFailed(DWORD* pdwBoundary, LLDError lWait, bool bFirstWait);
    LLDError ReadPass(BlockRead& block, BlockStep* pStep);
    // ReadPass's steps: a side's first read measures it (a failure ends the job); the limit, the
    // target and the carried part line; the read; its bytes taken into the job; at the end of a
    // side its last measure (the result the Read returns now, or nothing when it goes on); the
    // boundary of a chunk inside the side.
    LLDError StartSideRead(BlockRead& block, int iSide, BYTE byWindow);
    LLDError PrepareImageRead(BlockRead& block, ImageRead& read);
    bool ReadImage(ImageRead& read);
    void TakeImageRead(BlockRead& block, ImageRead& read);
    std::optional<LLDError> MeasureSideEnd(BlockRead& block, const ImageRead& read);
    LLDError InsideSide(BlockRead& block, const ImageRead& read, BlockStep* pStep);
    LLDError EndOfSide(BlockRead& block, bool bScratch, BlockStep* pStep);
    // EndOfSide's steps: the overrun cut of an uncompressed side; a blank back discarded; the
    // page end with a feed condition held back or a restart noted (the code that ends the job,
    // else 0); the stop at the page limit (the result the Read returns now, or nothing); the wait
    // for the next sheet.
    void CutOverrun(BlockRead& block, bool bScratch, int iSide);
    // frontMain: the front's main window, read once at the side's end.
    void SkipBlankBack(int iSide, const WindowDescriptor& frontMain);
    LLDError SettlePageEnd(bool bSideOpen, const WindowDescriptor& frontMain);
    std::optional<LLDError> StopAtPageLimit(DWORD* pdwBoundary);
    LLDError GoToNextSheet(DWORD* pdwBoundary);
    LLDError ReadFailed(BlockRead& block, BlockStep* pStep);
    BYTE* ReadTarget(BlockRead& block, DWORD dwLimit, bool* pbScratch);
    // The largest whole-line (uncompressed) read that fits the buffer; 0 when no line fits.
    DWORD ChunkLimit(SIZE_T stBufferSize, int iSide);
    LLDError MeasurePageSide(int iSide, BYTE byWindow);
    bool PageStatusesNeeded();
    // A side of the sheet is still to be read.
    bool SideOpen();
    bool ReadStatusOf(BYTE byWindow, PageStatus* pStatus);
    void ReadReleaseStatus(BYTE byWindow);
    void ReadSecondWindowStatus(int iSide);
    void ReadMainWindowStatus(int iSide, bool bSecondWindowInUse);
    void ReadPageStatuses();
    void FollowUpPageStatuses(int iSide, bool bEndOfSide);
    void FollowUpBeforeSwitch(int iCurrent);
    void FollowUpWithoutSwitch(int iCurrent);
    LLDError BufferQueryFailed(DWORD* pdwFilled, BYTE* pbExtra);

    // The metadata's steps (MetaData.cpp).
    bool MetadataFailed(const WCHAR* pszStep);
    bool HasMetadataAppends(int iSide);
    MetadataNumbers ChunkNumbers(DWORD dwBytes, bool bEndOfImage, int iSide, bool bJpeg);
    bool BuildMetadataText(const MetadataRequest& request, MSXML6StoreBSTR& settings,
                           std::u16string* pstrText, bool* pbJpeg);
    // BuildMetadataText's steps: the document source, the side's image source and stream, and the
    // Format of the front stream of that type selected in settings (*pstrStreamPath the stream's
    // path); the JPEG removals, the gamma mark and the text of the filled document.
    bool SelectStreamFormat(const MetadataRequest& request, MSXML6StoreBSTR& settings,
                            const WindowDescriptor& descriptor, std::u16string* pstrStreamPath);
    bool FinishMetadataText(MSXML6StoreBSTR& meta, bool bJpeg, std::u16string* pstrText);
    bool FillMetadataTemplate(MSXML6StoreBSTR& meta, MSXML6StoreBSTR& format, const MetadataNumbers* pNumbers,
                              int iSide, const WindowDescriptor& descriptor,
                              const std::u16string& strStreamPath, bool bJpeg);
    // FillMetadataTemplate's last step: interleave, alignment and the orders of the format.
    bool FillFormatOrders(MSXML6StoreBSTR& meta, MSXML6StoreBSTR& format, const std::u16string& strPixels);
    bool AppendMetadataElements(MSXML6StoreBSTR& meta, int iSide);

    CEngineInterface& m_EngineScanner;
    CScannerSettings_Eng& m_Settings;
    CLogClient& m_Log;
    IScanJobHost& m_Host;
    ScanJobState m_State;
    CMetadataCache m_MetadataCache;
    bool m_bUseMetadataCache = true;
    // The background buffer the preparation asked the host for, and its length.
    BYTE* m_pbyBackground = nullptr;
    DWORD m_dwBackgroundLength = 0;
};
