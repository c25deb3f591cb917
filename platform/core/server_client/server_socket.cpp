// ConnectServerSocket.
#include "platform/core/server_client/server_socket.h"

#include <sys/socket.h>

#include "platform/core/ipc/ipc_socket.h"

namespace platform {

UniqueFd ConnectServerSocket(const std::string& prefixFolder) {
    // Never waits: a full backlog fails at once with EAGAIN.
    return ipc::ConnectSocket(ipc::SocketAddress(prefixFolder, kServerSocketName),
                              SOCK_SEQPACKET | SOCK_NONBLOCK);
}

} // namespace platform
