// The one accept loop of the platform's servers, run out of descriptors: it must leave the
// readable listener alone for a pause instead of calling accept again at once, and take the
// waiting connection once descriptors are free. Each case runs in a child process whose
// descriptor limit it lowers.
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/event_fd.h"
#include "platform/core/ipc/ipc_listener.h"
#include "platform/core/unique_fd.h"

namespace {

using platform::UniqueFd;
namespace ipc = platform::ipc;
using namespace std::chrono_literals;

constexpr auto kPause = 20ms;
// A bound for what the child waits for; the child is also killed by an alarm if it hangs.
constexpr auto kEventLimit = 10s;
constexpr unsigned kChildAlarmSeconds = 60;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::fflush(stderr);
    ::_exit(1);
}

// A listener in a fresh folder with one client already waiting in its backlog.
struct ListenerWithClient {
    std::string folder;
    UniqueFd listener;
    UniqueFd client;

    ListenerWithClient() {
        char pattern[] = "/tmp/ipc-acceptor-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            Fail("mkdtemp");
        }
        folder = pattern;
        const ipc::SocketAddress address(folder, "listen.sock");
        listener = ipc::ListenSocket(address, SOCK_STREAM, 0600, 4);
        client = ipc::ConnectSocket(address, SOCK_STREAM);
        // The socket's name is no longer needed once the client waits: gone at once, so that a
        // death test's child, which ends with _exit, leaves nothing in /tmp.
        ::unlink((folder + "/listen.sock").c_str());
        ::rmdir(folder.c_str());
        if (listener.Get() < 0 || client.Get() < 0) {
            Fail("listen or connect");
        }
    }
};

// Takes every free descriptor under a low limit, until Release.
class FullDescriptorTable {
public:
    FullDescriptorTable() {
        const rlimit low{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0) {
            Fail("setrlimit");
        }
        for (int fd = ::dup(STDERR_FILENO); fd >= 0; fd = ::dup(STDERR_FILENO)) {
            m_taken.push_back(fd);
        }
        if (errno != EMFILE) {
            Fail("the table did not fill up");
        }
    }
    ~FullDescriptorTable() { Release(); }
    void Release() {
        for (const int fd : m_taken) {
            ::close(fd);
        }
        m_taken.clear();
    }

private:
    std::vector<int> m_taken;
};

// The acceptor itself: a failed accept starts a pause in which the listener is not polled, and
// nothing wakes a poll on what is left until the pause is over.
void PauseLeavesTheListenerOut() {
    ::alarm(kChildAlarmSeconds);
    ListenerWithClient served;
    ipc::Acceptor acceptor(served.listener.Get(), kPause);
    FullDescriptorTable table;
    if (acceptor.Accept(0).Get() >= 0) {
        Fail("accepted with a full table");
    }
    if (acceptor.PollDescriptor() != -1) {
        Fail("the listener is polled during the pause");
    }
    const int timeout = acceptor.PollTimeoutMs(-1);
    if (timeout <= 0 || timeout > kPause.count()) {
        Fail("the pause is not bounded by its length");
    }
    if (acceptor.PollTimeoutMs(5) != 5) {
        Fail("a shorter time-out of the caller was not kept");
    }
    table.Release();
    int wakeUps = 0;
    while (acceptor.PollDescriptor() == -1) {
        pollfd fd{acceptor.PollDescriptor(), POLLIN, 0};
        if (::poll(&fd, 1, acceptor.PollTimeoutMs(-1)) != 0 || ++wakeUps > 10) {
            Fail("a poll during the pause woke for something");
        }
    }
    if (acceptor.PollTimeoutMs(-1) != -1 || acceptor.Accept(0).Get() < 0) {
        Fail("no connection after the pause");
    }
    if (acceptor.AcceptCalls() != 2) {
        Fail("accept was called more than twice");
    }
    ::_exit(0);
}

// The loop on its thread: under the full table it calls accept about once a pause, not in a
// spin, and once descriptors are free it admits the waiting client and still ends on its stop.
void LoopBacksOffAndRecovers() {
    ::alarm(kChildAlarmSeconds);
    ListenerWithClient served;
    ipc::Acceptor acceptor(served.listener.Get(), kPause);
    platform::EventFd stop(0, false);
    std::mutex mutex;
    std::condition_variable admitted;
    int admissions = 0;
    // The thread starts before the table is filled: the sanitizers' runtime needs a descriptor or
    // two of its own when a thread starts. It enters the loop only once the table is full.
    std::atomic<bool> tableFull{false};
    std::thread loop([&] {
        while (!tableFull.load()) {
            std::this_thread::yield();
        }
        ipc::RunAcceptLoop(acceptor, stop.Descriptor(), 0, [&](UniqueFd) {
            std::lock_guard lock(mutex);
            ++admissions;
            admitted.notify_all();
        });
    });
    FullDescriptorTable table;
    const auto start = std::chrono::steady_clock::now();
    tableFull.store(true);
    while (acceptor.AcceptCalls() == 0) {
        if (std::chrono::steady_clock::now() - start > kEventLimit) {
            Fail("the loop never tried to accept");
        }
        std::this_thread::yield();
    }
    table.Release();
    {
        std::unique_lock lock(mutex);
        if (!admitted.wait_for(lock, kEventLimit, [&] { return admissions == 1; })) {
            Fail("the waiting client was not admitted after descriptors were freed");
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The first call, then one after each full pause at most; a spinning loop calls far more.
    const auto bound = static_cast<std::uint64_t>(elapsed / kPause) + 2;
    if (acceptor.AcceptCalls() > bound) {
        std::fprintf(stderr, "%llu accept calls, at most %llu expected\n",
                     static_cast<unsigned long long>(acceptor.AcceptCalls()),
                     static_cast<unsigned long long>(bound));
        ::_exit(1);
    }
    stop.Add(1);
    loop.join();
    ::_exit(0);
}

TEST(IpcAcceptorTest, AFailedAcceptPausesTheListenerAndTheConnectionWaits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PauseLeavesTheListenerOut(), ::testing::ExitedWithCode(0), "");
}

TEST(IpcAcceptorTest, TheLoopDoesNotSpinOutOfDescriptorsAndAcceptsOnceTheyAreFree) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoopBacksOffAndRecovers(), ::testing::ExitedWithCode(0), "");
}

} // namespace
