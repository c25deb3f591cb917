// The delayed shutdown of a local-server program: once its lock count (live objects and server
// locks) has stood at 0 for the time-out, the monitor posts WM_QUIT to the program's main thread,
// which ends its message loop. A new lock before then starts the count again. The count standing
// at 0 when the monitor starts counts as a fall to 0, so a server started for a client that never
// came still ends.
#pragma once

#include <atomic>
#include <thread>

#include "platform/ole32/server_locks.h"
#include "platform/winapi/types.h"

namespace platform {

class ShutdownMonitor {
public:
    ShutdownMonitor() = default;
    ~ShutdownMonitor() { Stop(); }
    ShutdownMonitor(const ShutdownMonitor&) = delete;
    ShutdownMonitor& operator=(const ShutdownMonitor&) = delete;

    // Watches locks every pause milliseconds of platform time; false when the thread cannot start.
    bool Start(const ServerLocks* locks, DWORD mainThreadId, DWORD timeoutMs, DWORD pauseMs);
    // Ends the watch; the quit message may have been posted already.
    void Stop();
    bool Running() const { return m_thread.joinable(); }

private:
    void Watch(const ServerLocks* locks, DWORD mainThreadId, DWORD timeoutMs, DWORD pauseMs);

    HANDLE m_stop = nullptr;
    std::thread m_thread;
};

} // namespace platform
