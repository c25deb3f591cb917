// The table of global memory blocks and the GlobalAlloc, GlobalLock, GlobalUnlock, GlobalSize and GlobalFree
// calls over it.
#include "platform/kernel32/global_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/core/entry_guard.h"
#include "platform/winapi/errors.h"

namespace {

constexpr DWORD kErrorNotLocked = 158;

// Movable handles lie in the kernel's half of the address space, where no user pointer points,
// so a handle used as an address faults at once instead of touching someone's memory.
constexpr std::uintptr_t kMovableHandleBase = 0xFFFF800000000000ULL;

struct Block {
    void* data = nullptr;
    SIZE_T size = 0;
    bool movable = false;
    DWORD locks = 0;
};

class GlobalBlocks {
public:
    static GlobalBlocks& Instance() {
        // Never destroyed: blocks may be freed by code that runs during process exit.
        static GlobalBlocks* blocks = new GlobalBlocks;
        return *blocks;
    }

    HGLOBAL Add(void* data, SIZE_T size, bool movable) {
        std::lock_guard lock(m_mutex);
        std::uintptr_t key = reinterpret_cast<std::uintptr_t>(data);
        if (movable) {
            m_nextMovable += 8;
            key = kMovableHandleBase + m_nextMovable;
        }
        m_blocks[key] = Block{data, size, movable, 0};
        return reinterpret_cast<HGLOBAL>(key);
    }

    template <class Action> auto With(HGLOBAL handle, Action action) {
        std::lock_guard lock(m_mutex);
        const auto found = m_blocks.find(reinterpret_cast<std::uintptr_t>(handle));
        return action(found == m_blocks.end() ? nullptr : &found->second);
    }

    // The block's data, removed from the table; null when the handle names no block.
    void* Remove(HGLOBAL handle, bool& found) {
        std::lock_guard lock(m_mutex);
        const auto entry = m_blocks.find(reinterpret_cast<std::uintptr_t>(handle));
        found = entry != m_blocks.end();
        if (!found) {
            return nullptr;
        }
        void* data = entry->second.data;
        m_blocks.erase(entry);
        return data;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, Block> m_blocks;
    std::uintptr_t m_nextMovable = 0;
};

} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    return platform::GuardLastError(nullptr, [&]() -> HGLOBAL {
        if ((uFlags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // A block of 0 bytes still has an address of its own.
        void* data = (uFlags & GMEM_ZEROINIT) != 0 ? std::calloc(1, dwBytes == 0 ? 1 : dwBytes)
                                                   : std::malloc(dwBytes == 0 ? 1 : dwBytes);
        if (data == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // Freed again when the block cannot be recorded.
        std::unique_ptr<void, void (*)(void*)> owned(data, std::free);
        const HGLOBAL handle = GlobalBlocks::Instance().Add(data, dwBytes, (uFlags & GMEM_MOVEABLE) != 0);
        owned.release();
        return handle;
    });
}

LPVOID GlobalLock(HGLOBAL hMem) {
    return GlobalBlocks::Instance().With(hMem, [](Block* block) -> LPVOID {
        if (block == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (block->movable) {
            ++block->locks;
        }
        return block->data;
    });
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    return GlobalBlocks::Instance().With(hMem, [](Block* block) -> BOOL {
        if (block == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (!block->movable) {
            return TRUE;
        }
        if (block->locks == 0) {
            SetLastError(kErrorNotLocked);
            return FALSE;
        }
        --block->locks;
        if (block->locks == 0) {
            SetLastError(NO_ERROR);
            return FALSE;
        }
        return TRUE;
    });
}

SIZE_T GlobalSize(HGLOBAL hMem) {
    return GlobalBlocks::Instance().With(hMem, [](Block* block) -> SIZE_T {
        if (block == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        return block->size;
    });
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    bool found = false;
    void* data = GlobalBlocks::Instance().Remove(hMem, found);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    std::free(data);
    return nullptr;
}
