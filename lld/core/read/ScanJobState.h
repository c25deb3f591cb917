// The state of one scan job (CScanJob): where the page engine stands on the current
// sheet and side, what it has read, and what the device said about the sheet. Scan preparation
// resets it for every job; the read engine and the metadata read it chunk by chunk. Sizes and
// counts that grow with a document are 64-bit, so a long document never wraps them.
#pragma once

#include <cstdint>
#include <vector>

#include "lld/device/sense/LLDError.h"
#include "platform/winapi/types.h"

// The device and job conditions the scan engine answers with itself.
constexpr LLDError LLD_PAPER_JAM = 2;
constexpr LLDError LLD_NOT_READY = 3;
constexpr LLDError LLD_NO_PAPER = 7;
constexpr LLDError LLD_DOUBLE_FEED = 10;
constexpr LLDError LLD_COMMUNICATION_ERROR = 30;
// The job was canceled by the user or an application command.
constexpr LLDError LLD_SCAN_CANCELED = 31;
constexpr LLDError LLD_FEEDER_EMPTY = 68;
constexpr LLDError LLD_NO_PAPER_AFTER_SHEET = 69;
constexpr LLDError LLD_DOUBLE_FEED_WAITED = 70;
constexpr LLDError LLD_FOLDED_CORNER = 71;
constexpr LLDError LLD_FOLDED_CORNER_WAITED = 72;

constexpr int kFrontSide = 0;
constexpr int kBackSide = 1;

struct ScanJobState {
    // 1-based; the low byte goes into the page fields of the commands.
    DWORD dwPageNumber = 1;
    // 1 at job start, plus 1 for every page-end check.
    DWORD dwSideEndCount = 1;
    // kFrontSide or kBackSide.
    int iCurrentSide = kFrontSide;
    // Per side: the side's image is taken from the second window.
    bool abSecondWindow[2] = {};
    bool abSideDone[2] = {};
    // Per side: the second window's page status has been read on this page.
    bool abSecondStatusRead[2] = {};
    bool bNeedStatus = true;
    bool bSideSwitch = false;
    std::uint64_t aullBytesRead[2] = {};
    // What the metadata of the last chunk describes.
    std::uint64_t aullBytesReadCopy[2] = {};
    DWORD adwBytesPerLine[2] = {};
    // 0 while the device has not measured the side.
    std::uint64_t aullExpectedBytes[2] = {};
    DWORD dwPixelsPerLine = 0;
    std::uint64_t aullLinesDelivered[2] = {};
    // Per side: the bytes of a line that a short read ended inside; they go out with the rest of
    // their line in the side's next chunk. Counted in the bytes read already.
    std::vector<BYTE> abyPartLine[2];
    WORD awControlSheet[2] = {};
    DWORD adwPatchCode[2] = {};
    // A double feed or folded corner found while a side of the sheet was still open.
    bool bDeferredPending = false;
    // The deferred code ends the job at the next Read, whatever boundary the chunk before it had.
    bool bEndAtNextRead = false;
    // 0, 70 or 72: the scan restarts at the next Read.
    LLDError lRestartCode = LLD_SUCCESS;
    // 0 (none), 1 or 2 side ends.
    DWORD dwPageLimit = 0;
    // Gamma tables were sent and each maps every input to itself.
    bool bGammaIdentity = true;
};

// Bytes per line of a window: pixels / 8 at 1 bit, pixels at 8 bits, else pixels × 3.
DWORD BytesPerLineOf(DWORD dwPixels, BYTE byBitsPerPixel);

// How many bytes of a side's last chunk lie beyond its expected size; 0 while the expected size is
// not known (0), and never more than the chunk.
SIZE_T OverrunCut(std::uint64_t ullBytesRead, std::uint64_t ullExpected, SIZE_T stChunk);

// An LLDError raised inside Read and caught there.
struct ScanJobError {
    LLDError lCode;
};
