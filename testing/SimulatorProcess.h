// A simulator program (sim/program, scannersim) run as a process of its own, as a script or a
// whole-system test runs it: its standard input is a pipe whose closing ends it, and its first line
// of output says that its device is there.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace test_simulator {

// Real time: how long the simulator may take to start or to end.
inline constexpr auto kProcessLimit = std::chrono::seconds(20);

class Simulator {
public:
    // program: the built simulator's host path.
    Simulator(const char* program, const std::vector<std::string>& arguments) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << errno;
            return;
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
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            ::execve(argv[0], argv.data(), environ);
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_to = input[1];
        m_from = output[0];
    }
    ~Simulator() {
        CloseInput();
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_from);
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The line it prints when its device is there; nothing when it ended or said nothing in time.
    std::optional<std::string> ReadyLine() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + kProcessLimit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{m_from, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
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

    // One command of the simulator's control channel and its answer line; nothing when it did not
    // answer in time.
    std::optional<std::string> Ask(const std::string& command) {
        const std::string line = command + "\n";
        if (m_to < 0 || ::write(m_to, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return std::nullopt;
        }
        return ReadyLine();
    }

    void CloseInput() {
        if (m_to >= 0) {
            ::close(m_to);
            m_to = -1;
        }
    }
    void Signal(int signal) { ::kill(m_pid, signal); }

    // Its exit code, or -1 when it did not end in time (it is killed then) or was killed.
    int Wait() {
        const auto deadline = std::chrono::steady_clock::now() + kProcessLimit;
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

private:
    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
};

} // namespace test_simulator
