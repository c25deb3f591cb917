// posix_spawn of an ELF program with the Windows arguments, the environment and the three standard
// descriptors only.
#include "platform/kernel32/process/process_spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/host_environment.h"
#include "platform/kernel32/environment.h"
#include "platform/kernel32/file/files.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Reads the file's first bytes: only ELF images are programs here, so a script or a Windows
// image is refused as Windows refuses a file that is not a program.
DWORD CheckElfImage(const std::string& executable) {
    const int fd = ::open(executable.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return FileErrorFromErrno(errno, executable);
    }
    unsigned char magic[4] = {};
    const ssize_t got = ::read(fd, magic, sizeof(magic));
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof(magic)) || std::memcmp(magic,
                                                                  "\x7f"
                                                                  "ELF",
                                                                  4) != 0) {
        return ERROR_BAD_EXE_FORMAT;
    }
    return ERROR_SUCCESS;
}

// The attributes and file actions of one start, released on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        m_attributesReady = ::posix_spawnattr_init(&m_attributes) == 0;
        m_actionsReady = ::posix_spawn_file_actions_init(&m_actions) == 0;
    }
    ~SpawnSetup() {
        if (m_attributesReady) {
            ::posix_spawnattr_destroy(&m_attributes);
        }
        if (m_actionsReady) {
            ::posix_spawn_file_actions_destroy(&m_actions);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // A fresh program starts with no signal blocked and every signal at its default, and with
    // no descriptor of ours beyond standard input, output and error.
    int Prepare(const std::string& folder) {
        if (!m_attributesReady || !m_actionsReady) {
            return ENOMEM;
        }
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        int error = ::posix_spawnattr_setsigmask(&m_attributes, &none);
        if (error == 0) {
            error = ::posix_spawnattr_setsigdefault(&m_attributes, &all);
        }
        if (error == 0) {
            error = ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        }
        if (error == 0 && !folder.empty()) {
            error = ::posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str());
        }
        if (error == 0) {
            error = ::posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
        }
        return error;
    }

    const posix_spawnattr_t* Attributes() const { return &m_attributes; }
    const posix_spawn_file_actions_t* Actions() const { return &m_actions; }

private:
    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
    bool m_attributesReady = false;
    bool m_actionsReady = false;
};

// A start as another account: posix_spawn cannot change credentials, so the child is forked and
// does, with async-signal-safe calls only, what Prepare asks of posix_spawn, before it becomes the
// account. An exec that fails reports its errno through a pipe that a successful exec closes.
int SpawnAs(const SpawnCredentials& as, const std::string& executable, char* const* argv, char* const* envp,
            const std::string& folder, pid_t& pid) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return errno;
    }
    const char* const directory = folder.empty() ? nullptr : folder.c_str();
    pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal = 1; signal < NSIG; ++signal) {
            ::signal(signal, SIG_DFL);
        }
        int error = 0;
        if (::setgroups(as.groups.size(), as.groups.data()) != 0 ||
            ::setresgid(as.gid, as.gid, as.gid) != 0 || ::setresuid(as.uid, as.uid, as.uid) != 0 ||
            (directory != nullptr && ::chdir(directory) != 0)) {
            error = errno;
        } else {
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            ::execve(executable.c_str(), argv, envp);
            error = errno;
        }
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    const ssize_t got = ::read(report[0], &error, sizeof error);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return error;
    }
    return 0;
}

} // namespace

DWORD SpawnProcess(const std::string& executable, const std::vector<std::string>& arguments,
                   const std::string& folder, pid_t& pid, const SpawnCredentials* credentials) {
    const DWORD imageError = CheckElfImage(executable);
    if (imageError != ERROR_SUCCESS) {
        return imageError;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    static char emptyName[] = "";
    if (argv.empty()) {
        argv.push_back(emptyName);
    }
    argv.push_back(nullptr);

    // The Windows variables are set up before the copy of the environment is taken, so that the
    // child does not fill in defaults for variables this process deleted.
    GetWindowsVariable(u"Path");
    const HostEnvironmentCopy environment;

    if (credentials != nullptr) {
        const int error = SpawnAs(*credentials, executable, argv.data(), environment.Entries(), folder, pid);
        return error == 0 ? ERROR_SUCCESS : FileErrorFromErrno(error, executable);
    }
    SpawnSetup setup;
    int error = setup.Prepare(folder);
    if (error == 0) {
        error = ::posix_spawn(&pid, executable.c_str(), setup.Actions(), setup.Attributes(), argv.data(),
                              environment.Entries());
    }
    return error == 0 ? ERROR_SUCCESS : FileErrorFromErrno(error, executable);
}

} // namespace platform
