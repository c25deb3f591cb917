// A peer program of the cross-process tests: run, optionally as another user, while this thread
// dispatches its messages (the peer may call COM objects this process serves), its output kept.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32.h"

extern char** environ;

namespace peer_process {

struct Result {
    int exitCode = -1; // -1 when it did not end in time or did not start
    std::string output;
};

// Real time a peer may take before the test gives up on it.
constexpr auto kPeerLimit = std::chrono::seconds(60);

inline Result Run(const std::string& program, const std::vector<std::string>& arguments,
                  std::optional<unsigned> uid = std::nullopt) {
    std::vector<std::string> words{program};
    if (uid) {
        words.push_back("--user");
        words.push_back(std::to_string(*uid));
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int output[2];
    Result result;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(output[1], 1);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(output[1]);
    const auto giveUp = std::chrono::steady_clock::now() + kPeerLimit;
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < giveUp) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        pollfd readable{output[0], POLLIN, 0};
        if (::poll(&readable, 1, 5) > 0) {
            char chunk[4096];
            const ssize_t got = ::read(output[0], chunk, sizeof chunk);
            if (got > 0) {
                result.output.append(chunk, static_cast<std::size_t>(got));
            }
        }
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << program << " did not end in time";
    } else {
        char chunk[4096];
        ssize_t got = 0;
        while ((got = ::read(output[0], chunk, sizeof chunk)) > 0) {
            result.output.append(chunk, static_cast<std::size_t>(got));
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(output[0]);
    return result;
}

} // namespace peer_process
