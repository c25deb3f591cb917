// The serving side of one served USB backend (remote/link.h): the listening socket in the
// prefix, a lock file that makes the process the path's only server, and a thread that admits
// each connecting process of the same user (or root) into a session of its own.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/event_fd.h"
#include "platform/core/unique_fd.h"
#include "platform/usb/backend.h"
#include "platform/usb/remote/session.h"

namespace platform {

class UsbRemoteServer {
public:
    // Null, with the last error, when the path cannot be served.
    static std::unique_ptr<UsbRemoteServer> Start(std::u16string devicePath,
                                                  std::shared_ptr<UsbBackend> backend);
    // Ends every session (which undoes what its client left) and removes the socket.
    ~UsbRemoteServer();
    UsbRemoteServer(const UsbRemoteServer&) = delete;
    UsbRemoteServer& operator=(const UsbRemoteServer&) = delete;

    const std::u16string& DevicePath() const { return m_devicePath; }

private:
    UsbRemoteServer(std::u16string devicePath, std::shared_ptr<UsbBackend> backend);
    DWORD Listen();
    void AcceptLoop();
    void Admit(UniqueFd socket);

    const std::u16string m_devicePath;
    const std::shared_ptr<UsbBackend> m_backend;
    std::string m_socketPath;
    UniqueFd m_lock;
    UniqueFd m_listener;
    EventFd m_stop{0, false};
    // Touched by the accept thread only, until it has ended.
    std::vector<std::unique_ptr<UsbRemoteSession>> m_sessions;
    std::thread m_acceptThread;
};

} // namespace platform
