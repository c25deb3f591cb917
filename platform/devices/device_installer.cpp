#include "sim/program/InstallerRun.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/text/unicode.h"

extern char** environ;

namespace scannersim {
namespace {

// Real time: the installer writes a few registry values.
constexpr auto kInstallerLimit = std::chrono::seconds(20);

} // namespace

bool RunInstaller(const std::string& program, const std::u16string& devicePath,
                  const std::u16string& driverKey, std::string* error) {
    std::vector<std::string> words = {program, "--device-path", platform::Utf16ToUtf8(devicePath),
                                      "--driver-key", platform::Utf16ToUtf8(driverKey)};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        *error = "the installer could not be started: error " + std::to_string(spawned);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kInstallerLimit;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            break;
        }
        if ((ended < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            *error = "the installer did not end in time";
            return false;
        }
        ::usleep(2000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "the installer failed";
        return false;
    }
    return true;
}

} // namespace scannersim
