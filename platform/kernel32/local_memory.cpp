// LocalAlloc and LocalFree over the C heap.
#include "platform/kernel32/local_memory.h"

#include <cstdlib>

#include "platform/winapi/errors.h"

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    // One byte at least, so that every successful call gives a distinct block.
    const SIZE_T size = uBytes == 0 ? 1 : uBytes;
    void* block = (uFlags & LMEM_ZEROINIT) != 0 ? std::calloc(1, size) : std::malloc(size);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return block;
}

HLOCAL LocalFree(HLOCAL hMem) {
    std::free(hMem);
    return nullptr;
}
