// ShutdownMonitor: its thread that watches the lock count and posts WM_QUIT, started and stopped.
#include "platform/atl/shutdown_monitor.h"

#include "platform/core/handle_table.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/user32/messages.h"

namespace platform {

// Runs one background thread that polls the lock count, with an event that serves both as its stop
// signal and as its pause. Start creates the event before the thread, and Stop signals it, joins
// and closes it last, since Watch waits on that handle until it returns. A thread that has posted
// its message stays joinable, so Running remains true and Start does nothing until Stop is called.
bool ShutdownMonitor::Start(const ServerLocks* locks, DWORD mainThreadId, DWORD timeoutMs, DWORD pauseMs) {
    if (Running()) {
        return true;
    }
    m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_stop == nullptr) {
        return false;
    }
    try {
        m_thread = std::thread([=, this] { Watch(locks, mainThreadId, timeoutMs, pauseMs); });
    } catch (...) {
        CloseHandle(m_stop);
        m_stop = nullptr;
        return false;
    }
    return true;
}

void ShutdownMonitor::Stop() {
    if (m_thread.joinable()) {
        SetEvent(m_stop);
        m_thread.join();
    }
    if (m_stop != nullptr) {
        CloseHandle(m_stop);
        m_stop = nullptr;
    }
}

void ShutdownMonitor::Watch(const ServerLocks* locks, DWORD mainThreadId, DWORD timeoutMs, DWORD pauseMs) {
    ULONGLONG idleSince = GetTickCount64();
    bool idle = true;
    while (WaitForSingleObject(m_stop, pauseMs) == WAIT_TIMEOUT) {
        if (locks->Count() > 0) {
            idle = false;
            continue;
        }
        const ULONGLONG now = GetTickCount64();
        if (!idle) {
            idle = true;
            idleSince = now;
        }
        // With timeoutMs 5000 and the count first seen at 0 at tick 10000, the message goes out at
        // the first poll at tick 15000 or later.
        if (now - idleSince >= timeoutMs) {
            PostThreadMessageW(mainThreadId, WM_QUIT, 0, 0);
            return;
        }
    }
}

} // namespace platform
