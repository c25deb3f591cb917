// Drives a server peer (testing/programs/ServerPeer.cpp): another process of the prefix, or of another prefix
// or user, that holds named objects for a test. Each Run sends one command and returns its
// answer line; device changes the peer reports are kept apart for NextChange.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace platform_tests {

// Real time: how long a peer may take to answer before the test gives up on it.
constexpr auto kPeerAnswerLimit = std::chrono::seconds(20);

class ServerPeer {
public:
    struct Options {
        std::optional<unsigned> uid;       // run as this user (the test must be root)
        std::optional<std::string> prefix; // KRN_PREFIX of the peer, when not the test's
    };

    ServerPeer() : ServerPeer(Options{}) {}
    explicit ServerPeer(const Options& options) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << errno;
            return;
        }
        std::vector<std::string> arguments{KRN_SERVER_PEER};
        if (options.uid) {
            arguments.push_back("--user");
            arguments.push_back(std::to_string(*options.uid));
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        // Made before the fork: the child of a threaded process may not allocate.
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (!options.prefix || std::string(*variable).rfind("KRN_PREFIX=", 0) != 0) {
                environment.emplace_back(*variable);
            }
        }
        if (options.prefix) {
            environment.push_back("KRN_PREFIX=" + *options.prefix);
        }
        std::vector<char*> envp;
        for (std::string& variable : environment) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_to = input[1];
        m_from = output[0];
    }

    ~ServerPeer() {
        if (m_to >= 0) {
            ::close(m_to);
        }
        if (m_pid > 0 && !m_ended) {
            Reap(false); // the peer ends at the end of its input
        }
        if (m_from >= 0) {
            ::close(m_from);
        }
    }
    ServerPeer(const ServerPeer&) = delete;
    ServerPeer& operator=(const ServerPeer&) = delete;

    pid_t Pid() const { return m_pid; }

    // The answer line, or "(no answer)" when the peer has gone or did not answer in time.
    std::string Run(const std::string& command) {
        const std::string line = command + "\n";
        if (::write(m_to, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return "(no answer)";
        }
        for (;;) {
            std::optional<std::string> answer = ReadLine();
            if (!answer) {
                return "(no answer)";
            }
            if (answer->rfind("change ", 0) == 0) {
                m_changes.push_back(*answer);
                continue;
            }
            return *answer;
        }
    }

    // Sends the command without waiting for its answer (the peer may be waiting for a gate).
    void Send(const std::string& command) {
        const std::string line = command + "\n";
        if (::write(m_to, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            ADD_FAILURE() << "cannot write to the peer";
        }
    }
    std::string Answer() { return ReadLine().value_or("(no answer)"); }

    // The next device change the peer reported, or nothing within the time limit.
    std::optional<std::string> NextChange() {
        if (m_changes.empty()) {
            std::optional<std::string> line = ReadLine();
            if (!line || line->rfind("change ", 0) != 0) {
                return std::nullopt;
            }
            m_changes.push_back(*line);
        }
        std::string change = m_changes.front();
        m_changes.pop_front();
        return change;
    }

    void Kill() {
        ::kill(m_pid, SIGKILL);
        Reap(true);
    }

    // Ends the peer's input and waits for it; its exit status.
    int Finish() {
        ::close(m_to);
        m_to = -1;
        return Reap(false);
    }

private:
    std::optional<std::string> ReadLine() {
        const auto deadline = std::chrono::steady_clock::now() + kPeerAnswerLimit;
        for (;;) {
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{m_from, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char chunk[512];
            const ssize_t got = ::read(m_from, chunk, sizeof chunk);
            if (got <= 0) {
                return std::nullopt;
            }
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    int Reap(bool killed) {
        const auto deadline = std::chrono::steady_clock::now() + kPeerAnswerLimit;
        int status = 0;
        while (::waitpid(m_pid, &status, killed ? 0 : WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            ::usleep(2000);
        }
        m_ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
    bool m_ended = false;
    std::string m_buffer;
    std::deque<std::string> m_changes;
};

// Whether a process runs (exists and is no zombie).
inline bool ProcessRuns(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    if (!std::getline(stat, fields)) {
        return false;
    }
    const std::size_t close = fields.rfind(')');
    return close != std::string::npos && close + 2 < fields.size() && fields[close + 2] != 'Z';
}

// Waits (real time, bounded) for a process to end; whether it did.
inline bool ProcessEnds(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (ProcessRuns(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ::usleep(5000);
    }
    return true;
}

} // namespace platform_tests
