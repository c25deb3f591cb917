// The memory that the test data source and its application share: containers go through the
// manager's functions from DAT_ENTRYPOINT, as TWAIN 2 asks, and through global memory while no
// entry point is known.
#pragma once

#include "interfaces/Twain.h"
#include "platform/kernel32/global_memory.h"

namespace test_twainds {

class TestMemory {
public:
    void SetEntryPoint(const TW_ENTRYPOINT& entry) { m_entry = entry; }
    void Clear() { m_entry = {}; }
    DSMENTRYPROC Manager() const { return m_entry.DSM_Entry; }

    TW_HANDLE Allocate(TW_UINT32 size) const {
        return m_entry.DSM_MemAllocate != nullptr ? m_entry.DSM_MemAllocate(size) : GlobalAlloc(GHND, size);
    }
    void Free(TW_HANDLE handle) const {
        if (m_entry.DSM_MemFree != nullptr) {
            m_entry.DSM_MemFree(handle);
        } else {
            GlobalFree(handle);
        }
    }
    TW_MEMREF Lock(TW_HANDLE handle) const {
        return m_entry.DSM_MemLock != nullptr ? m_entry.DSM_MemLock(handle) : GlobalLock(handle);
    }
    void Unlock(TW_HANDLE handle) const {
        if (m_entry.DSM_MemUnlock != nullptr) {
            m_entry.DSM_MemUnlock(handle);
        } else {
            GlobalUnlock(handle);
        }
    }

private:
    TW_ENTRYPOINT m_entry{};
};

} // namespace test_twainds
