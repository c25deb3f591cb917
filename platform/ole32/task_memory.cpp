// CoTaskMemAlloc, CoTaskMemRealloc and CoTaskMemFree over the C heap.
#include "platform/ole32/task_memory.h"

#include <cstdlib>

// malloc(0) may return null, which a caller would read as memory running out, so a request for 0
// bytes asks for 1.
LPVOID CoTaskMemAlloc(SIZE_T cb) {
    return std::malloc(cb == 0 ? 1 : cb);
}

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
    if (pv == nullptr) {
        return CoTaskMemAlloc(cb);
    }
    if (cb == 0) {
        // Freed by hand because realloc with size 0 behaves differently between C libraries.
        std::free(pv);
        return nullptr;
    }
    return std::realloc(pv, cb);
}

void CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}
