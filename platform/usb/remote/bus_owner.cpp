// TakeUsbBusOwnership and UsbBusOwnerRuns: the owner's exclusive lock on a file in the prefix, and
// the shared lock that looks whether someone holds it.
#include "platform/usb/remote/bus_owner.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/usb/remote/protocol.h"

namespace platform {
namespace {

constexpr int kLockAttempts = 100;

std::string OwnerLock() {
    const std::string folder = usb_remote::SocketFolder();
    return folder.empty() ? std::string() : folder + "/bus-owner.lock";
}

} // namespace

UniqueFd TakeUsbBusOwnership() {
    const std::string path = OwnerLock();
    if (path.empty()) {
        return UniqueFd();
    }
    UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.Get() < 0) {
        return UniqueFd();
    }
    // A process that looks whether an owner runs holds a shared lock for a moment.
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0) {
            return lock;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return UniqueFd();
}

bool UsbBusOwnerRuns() {
    const std::string path = OwnerLock();
    if (path.empty()) {
        return false;
    }
    const UniqueFd probe(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (probe.Get() < 0) {
        return false; // no owner has run in this prefix
    }
    // A shared lock is refused only while the owner holds its exclusive one.
    return ::flock(probe.Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

} // namespace platform
