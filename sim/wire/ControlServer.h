// The control channel of a wire's simulated scanner on a Unix socket: one command a line, one answer
// a line, for each peer that connects (one at a time: QEMU's serial port for a guest, or a program of
// the guest itself). Lines starting with "usb" are the wire's (WireFaults.h, plug and unplug); the
// others go to the simulator's own control channel (sim/program/ControlChannel.h).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/unique_fd.h"

namespace simwire {

class ControlServer {
public:
    using Handler = std::function<std::string(const std::string&)>;

    // Null, with the reason, when the socket cannot be made at path.
    static std::unique_ptr<ControlServer> Listen(const std::string& path, Handler handler,
                                                 std::string* error);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Answers a line as a peer's line is answered (standard input's lines, say).
    std::string Answer(const std::string& line);

private:
    ControlServer(std::string path, platform::UniqueFd listener, Handler handler);
    void Serve();
    void ServePeer(int peer);

    const std::string m_path;
    platform::UniqueFd m_listener;
    platform::UniqueFd m_wake[2];
    Handler m_handler;
    std::mutex m_mutex; // one command at a time, from whichever peer
    std::thread m_thread;
};

// The commands the wire's programs take on top of the simulator's, for --help.
std::string WireCommandsHelp();

} // namespace simwire
