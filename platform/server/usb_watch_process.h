// The server's watch of the USB bus (platform-usbwatch, beside the server): started with the
// server, for its prefix, and ended with it. A program of its own rather than a part of the
// server: libusb waits in its own threads and polls, and the server never waits on anything.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::server {

class UsbWatchProcess {
public:
    // Starts the watch; a server without it (the program not found) still serves.
    explicit UsbWatchProcess(const std::string& prefixFolder);
    // Ends the watch: asked first, killed after kStopGraceMs of real time.
    ~UsbWatchProcess();
    UsbWatchProcess(const UsbWatchProcess&) = delete;
    UsbWatchProcess& operator=(const UsbWatchProcess&) = delete;

    // 0 when it did not start.
    pid_t Pid() const { return m_pid; }

    static constexpr int kStopGraceMs = 2000;
    // The watch's descriptor of the prefix's bus-ownership lock (bus_owner.h).
    static constexpr int kOwnershipFd = 3;

private:
    pid_t m_pid = 0;
};

} // namespace platform::server
