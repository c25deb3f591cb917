// The lock count of an in-process server module: its live objects, its class objects and the
// LockServer locks of its clients. DllCanUnloadNow answers S_OK only at 0. Each module keeps one
// (a static of its own); libplatform holds none for it.
#pragma once

#include <atomic>

#include "platform/winapi/types.h"

namespace platform {

class ServerLocks {
public:
    void Lock() { m_count.fetch_add(1); }
    void Unlock() { m_count.fetch_sub(1); }
    LONG Count() const { return m_count.load(); }

private:
    std::atomic<LONG> m_count{0};
};

} // namespace platform
