// The table of message-only windows: creation, their owner threads, and destruction.
#include "platform/user32/message_windows.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/core/entry_guard.h"
#include "platform/kernel32/process/threads.h"
#include "platform/user32/message_queue.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Maps window values to a procedure and an owner thread, under one mutex that each table method
// holds while it runs. Creating a window inserts an entry, and a lookup copies the entry out, so
// no caller keeps a reference into the map. Entries leave one at a time through DestroyWindow, or
// together when DestroyThreadWindows names their owner. A window value is only a key and is never
// dereferenced here.
class WindowTable {
public:
    static WindowTable& Instance() {
        static WindowTable* table = new WindowTable; // threads may end after main has returned
        return *table;
    }

    HWND Insert(const MessageWindow& window) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken under the lock, so threads that create windows at once get different values:
        // 0x10000, then 0x10001.
        const std::uintptr_t value = m_next++;
        m_windows.emplace(value, window);
        return reinterpret_cast<HWND>(value);
    }

    bool Find(HWND window, MessageWindow* found) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_windows.find(reinterpret_cast<std::uintptr_t>(window));
        if (it == m_windows.end()) {
            return false;
        }
        *found = it->second;
        return true;
    }

    bool Remove(HWND window) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_windows.erase(reinterpret_cast<std::uintptr_t>(window)) > 0;
    }

    void RemoveOwnedBy(DWORD threadId) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::erase_if(m_windows,
                      [threadId](const auto& entry) { return entry.second.ownerThreadId == threadId; });
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, MessageWindow> m_windows;
    // Window values are not reused, and stay clear of the small special values (-1, 0xFFFF).
    std::uintptr_t m_next = 0x10000;
};

} // namespace

bool FindMessageWindow(HWND window, MessageWindow* found) {
    // A null window fails without touching the table; on failure the caller's structure stays as
    // it was.
    if (window != nullptr && WindowTable::Instance().Find(window, found)) {
        return true;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

void DestroyThreadWindows(DWORD threadId) {
    WindowTable::Instance().RemoveOwnedBy(threadId);
}

HWND CreateMessageWindow(WNDPROC windowProcedure) {
    return platform::GuardLastError(nullptr, [&]() -> HWND {
        if (windowProcedure == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // The owner needs a queue for PostMessageW to reach it.
        if (CurrentThreadQueue() == nullptr) {
            return nullptr;
        }
        return WindowTable::Instance().Insert(MessageWindow{windowProcedure, GetCurrentThreadId()});
    });
}

} // namespace platform

BOOL DestroyWindow(HWND hWnd) {
    platform::MessageWindow window{};
    if (!platform::FindMessageWindow(hWnd, &window)) {
        return FALSE;
    }
    if (window.ownerThreadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The lookup above and this removal lock separately, so the entry may be gone by now. Erasing
    // nothing is reported as an invalid window, not as success.
    if (!platform::WindowTable::Instance().Remove(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}
