// An owned eventfd: the descriptor behind every waitable object of the process. Readable
// (POLLIN) while its counter is above zero.
#pragma once

#include <cstdint>

#include "platform/winapi/types.h"

namespace platform {

class EventFd {
public:
    // semaphore: a read takes one unit instead of the whole counter.
    EventFd(std::uint64_t initial, bool semaphore);
    ~EventFd();
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;

    // False when no descriptor could be had; CreationError() then tells why.
    bool IsValid() const { return m_fd >= 0; }
    DWORD CreationError() const { return m_creationError; }
    int Descriptor() const { return m_fd; }

    // Adds to the counter.
    bool Add(std::uint64_t amount);
    // Takes the whole counter, or one unit in semaphore mode; false when it was zero.
    bool Take();

private:
    int m_fd = -1;
    bool m_bSemaphore = false;
    DWORD m_creationError = 0;
};

} // namespace platform
