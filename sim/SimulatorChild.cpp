// SimulatorChild: starting the program on two pipes in a process group of its own, reading and
// writing its lines within a limit, closing its input, signalling it, and waiting for its end.
#include "sim/SimulatorChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace sim {

SimulatorChild::~SimulatorChild() {
    CloseInput();
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_from >= 0) {
        ::close(m_from);
    }
}

bool SimulatorChild::Start(const std::string& program, const std::vector<std::string>& arguments,
                           std::string* error) {
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        *error = "pipe: " + std::system_category().message(errno);
        return false;
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        *error = "pipe: " + std::system_category().message(errno);
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }
    // Made before the fork: the child of a threaded process may not allocate.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        // A group of its own: a terminal's Ctrl-C reaches the program that started it, which ends
        // it in order (by closing its input, which also ends it when that program dies).
        ::setpgid(0, 0);
        ::dup2(input[0], 0);
        ::dup2(output[1], 1);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    m_to = input[1];
    m_from = output[0];
    if (m_pid < 0) {
        *error = "cannot start " + program + ": " + std::system_category().message(errno);
        return false;
    }
    return true;
}

std::optional<std::string> SimulatorChild::ReadLine(std::chrono::milliseconds limit) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{m_from, POLLIN, 0};
        if (m_from < 0 || left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char c = 0;
        if (::read(m_from, &c, 1) != 1) {
            return std::nullopt;
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
}

bool SimulatorChild::WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    return m_to >= 0 && ::write(m_to, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void SimulatorChild::CloseInput() {
    if (m_to >= 0) {
        ::close(m_to);
        m_to = -1;
    }
}

void SimulatorChild::Signal(int signal) {
    if (m_pid > 0) {
        ::kill(m_pid, signal);
    }
}

int SimulatorChild::Wait(std::chrono::milliseconds limit) {
    if (m_pid <= 0) {
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            return -1;
        }
        ::usleep(2000);
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace sim
