// Unix sockets in the prefix: their addresses, their time-outs and connecting to them. Every
// connection between the platform's processes starts here.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

#include "platform/core/unique_fd.h"

namespace platform::ipc {

// The address of a socket in a folder. A path longer than an address holds goes through
// /proc/self/fd and a descriptor of the folder, which the address keeps open while it lives.
class SocketAddress {
public:
    SocketAddress(const std::string& folder, const char* name);

    bool Valid() const { return m_length > 0; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t Length() const { return m_length; }

private:
    sockaddr_un m_address{};
    socklen_t m_length = 0;
    UniqueFd m_folder;
};

// How long one blocking send or receive may wait (real time); 0 waits as long as it takes.
struct SocketTimeouts {
    int sendMs = 0;
    int receiveMs = 0;
};

bool SetSocketTimeouts(int socket, const SocketTimeouts& timeouts);

// A new socket of the type (SOCK_STREAM or SOCK_SEQPACKET, with SOCK_NONBLOCK if wanted; it is
// always close-on-exec) connected to the address, its time-outs set first, so that the send
// time-out also bounds a connect that waits for a full backlog. Invalid, with errno set, when
// nobody listens there.
UniqueFd ConnectSocket(const SocketAddress& address, int type, const SocketTimeouts& timeouts = {});

} // namespace platform::ipc
