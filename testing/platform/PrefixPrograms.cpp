// Finding the processes that run for a prefix in /proc, and ending them.
#include "testing/platform/PrefixPrograms.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>
#include <thread>

namespace testing_support {
namespace {

// A process's NUL-separated words (/proc/<pid>/environ, cmdline); empty when it has gone, is a
// zombie or is not ours to read. Read with plain calls: a process that ends in the middle of the
// read fails it (ESRCH), which a file stream would throw.
std::string ProcessWords(const std::string& file) {
    constexpr std::size_t kBound = 1 << 20;
    std::string words;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return words;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || words.size() + static_cast<std::size_t>(got) > kBound) {
            break;
        }
        words.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return words;
}

bool NamesPrefix(std::string_view folder, const std::string& prefix) {
    return folder == prefix ||
           (folder.size() > prefix.size() && folder.starts_with(prefix) && folder[prefix.size()] == '/');
}

// Whether one of the words is KRN_PREFIX=<prefix> (or names a folder inside it), or the word
// after a --prefix is.
bool RunsFor(const std::string& words, bool environment, const std::string& prefix) {
    constexpr std::string_view kVariable = "KRN_PREFIX=";
    bool afterOption = false;
    for (std::size_t start = 0; start < words.size();) {
        std::size_t end = words.find('\0', start);
        if (end == std::string::npos) {
            end = words.size();
        }
        const std::string_view word = std::string_view(words).substr(start, end - start);
        if (environment && word.starts_with(kVariable) &&
            NamesPrefix(word.substr(kVariable.size()), prefix)) {
            return true;
        }
        if (!environment && afterOption && NamesPrefix(word, prefix)) {
            return true;
        }
        afterOption = word == "--prefix";
        start = end + 1;
    }
    return false;
}

} // namespace

std::vector<pid_t> ProgramsOfPrefix(const std::string& prefix) {
    std::vector<pid_t> found;
    std::error_code ec;
    // Increments that cannot throw: a process may end while the folder is read.
    for (auto it = std::filesystem::directory_iterator("/proc", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == ::getpid()) {
            continue;
        }
        if (RunsFor(ProcessWords((entry.path() / "environ").string()), true, prefix) ||
            RunsFor(ProcessWords((entry.path() / "cmdline").string()), false, prefix)) {
            found.push_back(pid);
        }
    }
    return found;
}

bool EndProgramsOfPrefix(const std::string& prefix) {
    // A program asked to end stops its own children first; one that does not is killed after the
    // grace. The bound is for a process that cannot be killed (stopped in the kernel).
    constexpr auto kGrace = std::chrono::seconds(5);
    constexpr auto kBound = std::chrono::seconds(60);
    constexpr auto kPoll = std::chrono::milliseconds(10);
    const auto start = std::chrono::steady_clock::now();
    std::set<pid_t> asked;
    for (;;) {
        const std::vector<pid_t> running = ProgramsOfPrefix(prefix);
        if (running.empty()) {
            return true;
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed >= kBound) {
            std::string pids;
            for (const pid_t pid : running) {
                pids += " " + std::to_string(pid);
            }
            std::fprintf(stderr, "test prefix: programs of %s still run:%s\n", prefix.c_str(), pids.c_str());
            return false;
        }
        for (const pid_t pid : running) {
            if (elapsed >= kGrace) {
                ::kill(pid, SIGKILL);
            } else if (asked.insert(pid).second) {
                ::kill(pid, SIGTERM);
            }
        }
        std::this_thread::sleep_for(kPoll);
    }
}

} // namespace testing_support
