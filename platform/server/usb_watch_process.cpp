// UsbWatchProcess: starting platform-usbwatch with the bus ownership lock, and stopping it.
#include "platform/server/usb_watch_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/host_environment.h"
#include "platform/usb/remote/bus_owner.h"

namespace platform::server {
namespace {

std::string WatchProgram() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : (self.parent_path() / "platform-usbwatch").string();
}

} // namespace

UsbWatchProcess::UsbWatchProcess(const std::string& prefixFolder) {
    const std::string program = WatchProgram();
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
        return;
    }
    std::vector<std::string> words = {program, "--prefix", prefixFolder};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const HostEnvironmentCopy environment;
    // The watch owns the prefix's scanners on the bus from before any client is served: the lock
    // is taken here and handed to the watch as its descriptor kOwnershipFd, which holds it for
    // the watch's life (this copy closes when the constructor ends).
    const UniqueFd ownership = TakeUsbBusOwnership();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (ownership.Get() >= 0) {
        posix_spawn_file_actions_adddup2(&actions, ownership.Get(), kOwnershipFd);
    }
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment.Entries()) == 0) {
        m_pid = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
}

UsbWatchProcess::~UsbWatchProcess() {
    if (m_pid <= 0) {
        return;
    }
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopGraceMs);
    while (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace platform::server
