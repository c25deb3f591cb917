// Finding platform-server and starting it detached, through a double fork, with its log in the prefix.
#include "platform/core/server_client/server_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/core/image_files.h"

#include "platform/core/host_environment.h"

namespace platform {
namespace {

// Resolves the program and builds its arguments, then forks twice: the middle child exits at once,
// and the starter reaps it and learns from its exit code whether the second fork worked. The
// grandchild resets its signal mask and descriptors and becomes the server. A failed exec ends
// only the grandchild, with 127, so StartServer still returns true.
constexpr char kProgramName[] = "platform-server";
constexpr char kLogName[] = "server.log";

// The grandchild's part: only calls that are safe between fork and exec in a threaded process.
[[noreturn]] void BecomeServer(const char* program, char* const* argv, char* const* envp,
                               const char* logPath) {
    // The signal mask survives execve: signals blocked in the starting thread would stay blocked
    // in the server.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    const int log = ::open(logPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
    }
    ::dup2(log >= 0 ? log : null, 2);
    ::close_range(3, ~0U, 0);
    ::execve(program, argv, envp);
    ::_exit(127);
}

} // namespace

std::string ServerProgramPath() {
    if (const std::optional<std::string> configured = HostVariable("KRN_PLATFORM_SERVER");
        configured && !configured->empty()) {
        // A configured path that cannot be executed gives an empty result, with no fallback to the
        // library's folder.
        return ::access(configured->c_str(), X_OK) == 0 ? *configured : std::string();
    }
    // The address of a function in this library identifies the image whose folder is searched.
    const std::string folder = ImageFolderContaining(reinterpret_cast<const void*>(&StartServer));
    if (folder.empty()) {
        return {};
    }
    const std::string program = folder + "/" + kProgramName;
    return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
}

bool StartServer(const std::string& prefixFolder) {
    // Everything the children need is made before the fork: they may not allocate.
    const std::string program = ServerProgramPath();
    if (program.empty()) {
        return false;
    }
    const std::string logPath = prefixFolder + "/" + kLogName;
    std::string arguments[] = {kProgramName, "--prefix", prefixFolder};
    char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(), nullptr};
    const HostEnvironmentCopy environment;

    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        ::setsid();
        // The grandchild is not the session's leader, so opening a terminal cannot give it a
        // controlling one.
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            ::_exit(grandchild < 0 ? 1 : 0);
        }
        BecomeServer(program.c_str(), argv, environment.Entries(), logPath.c_str());
    }
    int status = 0;
    // Without the retry, an interrupted wait would leave status at 0, which reads as success.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace platform
