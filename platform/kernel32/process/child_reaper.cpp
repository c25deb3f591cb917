// The reaper thread, its list of orphaned children and their pidfds, and the fork handlers that keep its lock
// sound.
#include "platform/kernel32/process/child_reaper.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/event_fd.h"

namespace platform {
namespace {

constexpr idtype_t kIdTypePidFd = static_cast<idtype_t>(3); // P_PIDFD
// The reaper looks again at least this often, so a wake-up it missed delays it only briefly.
constexpr int kPollIntervalMs = 1000;

struct Orphan {
    pid_t pid;
    int pidfd;
};

struct ReaperState {
    std::mutex mutex;
    std::vector<Orphan> orphans;
    std::unique_ptr<EventFd> wake;
    pid_t owner = 0; // the process whose thread serves this state
};

// Never destroyed: the reaper thread runs until the process ends.
ReaperState& State() {
    static auto* state = new ReaperState;
    return *state;
}

// A forked child must not find the lock held by a thread it does not have.
void RegisterForkHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_atfork([] { State().mutex.lock(); }, [] { State().mutex.unlock(); },
                       [] { State().mutex.unlock(); });
    });
}

// Reaps the orphan when it has ended; true when it is done with (reaped, or not ours after all).
bool TryReap(const Orphan& orphan) {
    siginfo_t info{};
    if (WaitForPidFd(orphan.pidfd, &info, WEXITED | WNOHANG) == 0) {
        return info.si_pid != 0;
    }
    return errno != EINTR;
}

void ReapEnded(ReaperState& state, const std::vector<pollfd>& polled) {
    std::lock_guard<std::mutex> lock(state.mutex);
    for (const pollfd& entry : polled) {
        if (entry.revents == 0 || entry.fd == state.wake->Descriptor()) {
            continue;
        }
        for (auto it = state.orphans.begin(); it != state.orphans.end(); ++it) {
            if (it->pidfd == entry.fd) {
                if (TryReap(*it)) {
                    ::close(it->pidfd);
                    state.orphans.erase(it);
                }
                break;
            }
        }
    }
}

void ReaperLoop() {
    ReaperState& state = State();
    for (;;) {
        std::vector<pollfd> polled;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            polled.push_back(pollfd{state.wake->Descriptor(), POLLIN, 0});
            for (const Orphan& orphan : state.orphans) {
                polled.push_back(pollfd{orphan.pidfd, POLLIN, 0});
            }
        }
        if (::poll(polled.data(), polled.size(), kPollIntervalMs) <= 0) {
            continue;
        }
        if (polled.front().revents != 0) {
            state.wake->Take();
        }
        ReapEnded(state, polled);
    }
}

// In a process that forked from the one the state served, the orphans are the parent's children
// and the thread is gone: start over.
bool StartIfNeeded(ReaperState& state) {
    const pid_t self = ::getpid();
    if (state.owner == self) {
        return true;
    }
    for (const Orphan& orphan : state.orphans) {
        ::close(orphan.pidfd);
    }
    state.orphans.clear();
    auto wake = std::make_unique<EventFd>(0, false);
    if (!wake->IsValid()) {
        return false;
    }
    try {
        std::thread(ReaperLoop).detach();
    } catch (const std::system_error&) {
        return false;
    }
    state.wake = std::move(wake);
    state.owner = self;
    return true;
}

} // namespace

int WaitForPidFd(int pidfd, siginfo_t* info, int options) {
    return ::waitid(kIdTypePidFd, static_cast<id_t>(pidfd), info, options);
}

void AdoptEndingChild(pid_t pid, int pidfd) {
    RegisterForkHandlers();
    ReaperState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!StartIfNeeded(state)) {
        // Without a reaper the child is reaped now if it has ended; otherwise it stays a zombie
        // once it ends, which is all that can be done without a thread.
        TryReap(Orphan{pid, pidfd});
        ::close(pidfd);
        return;
    }
    state.orphans.push_back(Orphan{pid, pidfd});
    state.wake->Add(1);
}

} // namespace platform
