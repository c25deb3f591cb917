// Who called: inside a request that runs in a local server, the process and the user at the
// other end of the client's connection, as the kernel told when it connected (SO_PEERCRED).
#pragma once

#include <cstdint>

#include "platform/winapi/types.h"

namespace platform {

struct ComCaller {
    DWORD processId = 0;
    std::uint32_t userId = 0;
};

// False outside a request from another process (on any thread but the server's main thread
// while it runs one).
bool GetComCaller(ComCaller* caller);

// Marks the calling thread as running a request of the caller for its lifetime.
class ComCallScope {
public:
    ComCallScope(const ComCaller& caller, std::uint64_t channel);
    ~ComCallScope();
    ComCallScope(const ComCallScope&) = delete;
    ComCallScope& operator=(const ComCallScope&) = delete;

    // The connection of the request that runs on this thread, 0 outside one.
    static std::uint64_t CurrentChannel();

    friend bool GetComCaller(ComCaller* caller);

private:
    ComCaller m_caller;
    std::uint64_t m_channel;
    ComCallScope* m_outer;
};

} // namespace platform
