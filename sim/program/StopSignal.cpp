// StopSignal: SIGTERM and SIGINT through a signal descriptor, and standard input watched where it
// can close, each line answered on standard output until then.
#include "sim/program/StopSignal.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace scannersim {
namespace {

// Holds the calling thread until a stop signal arrives or standard input ends, answering input
// lines meanwhile. The constructor blocks the signals and opens a descriptor that reports them;
// Wait polls it, together with standard input where that can close, and passes what it reads to
// AnswerLines, which writes each answer through WriteAll.
bool InputCanClose() {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0) {
        return false;
    }
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || ::isatty(STDIN_FILENO) == 1;
}

// A line longer than this is no command: it is dropped.
constexpr std::size_t kMaxLine = 4096;

// A write may take only part of the text, so it repeats from where the last one ended. An error
// other than an interruption drops the rest silently, and the wait goes on.
void WriteAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        done += static_cast<std::size_t>(put);
    }
}

void AnswerLines(std::string& pending, const StopSignal::LineHandler& answer) {
    // One read can bring several lines or part of one: "a\nb" answers "a" and keeps "b" until its
    // newline comes.
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        WriteAll(answer(line) + "\n");
    }
    if (pending.size() > kMaxLine) {
        pending.clear();
    }
}

} // namespace

StopSignal::StopSignal() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Must come before signalfd: an unblocked signal would still take its default action and end
    // the process.
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) {
        return;
    }
    m_signals = platform::UniqueFd(::signalfd(-1, &signals, SFD_CLOEXEC));
    m_bWatchInput = InputCanClose();
}

void StopSignal::Wait(const LineHandler& answer) {
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{m_signals.Get(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, m_bWatchInput ? 2 : 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Looked at before the input, so a stop signal wins over lines that arrived with it.
        if (fds[0].revents != 0) {
            return;
        }
        if (m_bWatchInput && fds[1].revents != 0) {
            char input[256];
            const ssize_t got = ::read(STDIN_FILENO, input, sizeof input);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                return;
            }
            if (got > 0 && answer) {
                pending.append(input, static_cast<std::size_t>(got));
                AnswerLines(pending, answer);
            }
        }
    }
}

} // namespace scannersim
