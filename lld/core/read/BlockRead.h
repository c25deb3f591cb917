// What one ReadImageBlock call carries through its passes: the caller's buffer and counts, the
// passes without data, and the scratch buffer that a back-only job reads the rest of a front into;
// and what one pass's image read carries through its steps.
#pragma once

#include "platform/kernel32/global_memory.h"
#include "platform/winapi/types.h"

enum class BlockStep {
    Proceed,  // the pass goes on with its next step
    NextPass, // the pass ends without returning
    Return,   // ReadImageBlock returns
};

struct BlockRead {
    BlockRead(BYTE* pbyBuffer, SIZE_T* pstActualSize, DWORD* pdwBoundaryOut)
        : pbyBufferOut(pbyBuffer), stBufferSize(*pstActualSize), pstActualSizeOut(pstActualSize),
          pdwBoundary(pdwBoundaryOut) {}
    ~BlockRead() {
        if (hScratch != nullptr) {
            GlobalFree(hScratch);
        }
    }
    BlockRead(const BlockRead&) = delete;
    BlockRead& operator=(const BlockRead&) = delete;

    BYTE* pbyBufferOut;
    SIZE_T stBufferSize;
    SIZE_T* pstActualSizeOut;
    DWORD* pdwBoundary;
    DWORD dwIdlePasses = 0;
    HGLOBAL hScratch = nullptr;
};

// One image read of a pass: the side and window, where the bytes go, and what the device said.
struct ImageRead {
    int iSide = 0;
    bool bSecondWindow = false;
    BYTE byWindow = 0;
    // The read's limit, its target (null when none could be had) and whether that is the scratch
    // buffer.
    DWORD dwLimit = 0;
    BYTE* pbyTarget = nullptr;
    bool bScratch = false;
    // The chunk is delivered in whole lines; dwCarried bytes of a part line lead it.
    bool bWholeLines = false;
    DWORD dwCarried = 0;
    bool bEndOfSide = false;
    bool bShort = false;
    DWORD dwRead = 0;
    // The bytes the chunk delivers, without the part line held back.
    DWORD dwChunk = 0;
};
