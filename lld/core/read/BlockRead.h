// What one ReadImageBlock call carries through its passes: the caller's buffer and counts, the
// passes without data, and the scratch buffer that a back-only job reads the rest of a front into.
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
