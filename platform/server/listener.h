// Becoming a prefix's server, and ending as one. The server lock (<prefix>/server.lock, flock)
// elects the one server: whoever holds it listens on <prefix>/server.sock. Servers started at the
// same moment queue on the lock; each that does not get it looks whether another one answers on
// the socket by now, and leaves when one does. An ending server stops listening first, so that
// clients arriving meanwhile start a successor, which then waits for the lock until the socket
// file is gone.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/core/unique_fd.h"

namespace platform::server {

class Listener {
public:
    // The listener of the prefix's server, or null when another server serves the prefix or the
    // prefix cannot be used.
    static std::unique_ptr<Listener> Elect(const std::string& prefixFolder);

    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int Descriptor() const { return m_socket.Get(); }
    // False once the socket file is no longer this server's (the prefix was removed).
    bool StillInPlace() const;

private:
    Listener(UniqueFd lock, UniqueFd folder, UniqueFd socket, dev_t device, ino_t inode);

    UniqueFd m_lock;
    UniqueFd m_folder;
    UniqueFd m_socket;
    const dev_t m_device;
    const ino_t m_inode;
};

} // namespace platform::server
