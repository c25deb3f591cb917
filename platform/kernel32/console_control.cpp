// SetConsoleCtrlHandler: the signal handler that writes to a pipe, the dispatcher thread that reads it, and a
// thread per control for the handlers.
#include "platform/kernel32/console_control.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/winapi/errors.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Never freed: the dispatcher thread and the signal handler use it for the process's life.
struct ConsoleControl {
    std::mutex lock;
    std::vector<PHANDLER_ROUTINE> handlers;
    bool ignoreCtrlC = false;
    int pipe[2] = {-1, -1};
};

ConsoleControl& Control() {
    static auto* control = new ConsoleControl;
    return *control;
}

std::atomic<int> g_wakeFd{-1};

void OnSignal(int signal) {
    const int fd = g_wakeFd.load();
    const unsigned char number = static_cast<unsigned char>(signal);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
}

DWORD CtrlTypeOf(int signal) {
    switch (signal) {
    case SIGINT:
        return CTRL_C_EVENT;
    case SIGHUP:
        return CTRL_LOGOFF_EVENT;
    default:
        return CTRL_CLOSE_EVENT;
    }
}

// The signal's own effect, for a control that no handler took.
void ActAsUnhandled(int signal) {
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

void Deliver(int signal) {
    const DWORD type = CtrlTypeOf(signal);
    std::vector<PHANDLER_ROUTINE> handlers;
    {
        std::lock_guard<std::mutex> guard(Control().lock);
        if (type == CTRL_C_EVENT && Control().ignoreCtrlC) {
            return;
        }
        handlers.assign(Control().handlers.rbegin(), Control().handlers.rend());
    }
    for (PHANDLER_ROUTINE handler : handlers) {
        if (handler(type)) {
            return;
        }
    }
    ActAsUnhandled(signal);
}

// Reads the signals off the pipe; each control gets a thread of its own.
void Dispatch(int fd) {
    for (;;) {
        unsigned char signal = 0;
        const ssize_t got = ::read(fd, &signal, 1);
        if (got == 1) {
            std::thread(Deliver, static_cast<int>(signal)).detach();
        } else if (got == 0) {
            return;
        }
    }
}

bool StartOnce() {
    static const bool started = [] {
        ConsoleControl& control = Control();
        if (::pipe2(control.pipe, O_CLOEXEC) != 0) {
            return false;
        }
        g_wakeFd.store(control.pipe[1]);
        std::thread(Dispatch, control.pipe[0]).detach();
        for (const int signal : kSignals) {
            struct sigaction action {};
            action.sa_handler = OnSignal;
            action.sa_flags = SA_RESTART;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    return started;
}

} // namespace
} // namespace platform

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add) {
    if (!platform::StartOnce()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    platform::ConsoleControl& control = platform::Control();
    std::lock_guard<std::mutex> guard(control.lock);
    if (HandlerRoutine == nullptr) {
        control.ignoreCtrlC = Add != FALSE;
        return TRUE;
    }
    if (Add) {
        control.handlers.push_back(HandlerRoutine);
        return TRUE;
    }
    const auto found = std::find(control.handlers.rbegin(), control.handlers.rend(), HandlerRoutine);
    if (found == control.handlers.rend()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    control.handlers.erase(std::next(found).base());
    return TRUE;
}
