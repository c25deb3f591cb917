// Starting a service's program as its account: the identity looked up, the environment and command line made,
// and the fork and exec.
#include "platform/server/service_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/host_environment.h"
#include "platform/core/prefix.h"
#include "platform/core/win32_error.h"
#include "platform/kernel32/file/files.h"
#include "platform/kernel32/process/command_line.h"
#include "platform/kernel32/process/executable_search.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"
#include "platform/winapi/services.h"

namespace platform::server {
namespace {

// More supplementary groups than an account has; a longer list is cut here.
constexpr int kMaxGroups = 1024;

// Who the process becomes, looked up before the fork (the child may only make system calls).
struct Identity {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::string home;
    std::string user;
};

DWORD LookUpIdentity(uid_t account, Identity* identity) {
    if (account == ::geteuid()) {
        return ERROR_SUCCESS;
    }
    if (::geteuid() != 0) {
        return ERROR_SERVICE_LOGON_FAILED;
    }
    const passwd* entry = ::getpwuid(account);
    if (entry == nullptr) {
        return ERROR_SERVICE_LOGON_FAILED;
    }
    identity->change = true;
    identity->uid = account;
    identity->gid = entry->pw_gid;
    identity->home = entry->pw_dir != nullptr ? entry->pw_dir : "/";
    identity->user = entry->pw_name != nullptr ? entry->pw_name : "";
    int count = kMaxGroups;
    identity->groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(identity->user.c_str(), identity->gid, identity->groups.data(), &count) < 0) {
        count = kMaxGroups;
    }
    identity->groups.resize(static_cast<std::size_t>(count));
    return ERROR_SUCCESS;
}

// The server's environment with the prefix named by its real path (the server's own KRN_PREFIX
// names a descriptor of its own) and, for another account, that account's home and name.
std::vector<std::string> ServiceEnvironment(const std::string& prefixFolder, const Identity& identity) {
    std::vector<std::string> entries;
    const HostEnvironmentCopy copy;
    for (char* const* entry = copy.Entries(); *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (name == "KRN_PREFIX" ||
            (identity.change && (name == "HOME" || name == "USER" || name == "LOGNAME"))) {
            continue;
        }
        entries.push_back(text);
    }
    entries.push_back("KRN_PREFIX=" + prefixFolder);
    if (identity.change) {
        entries.push_back("HOME=" + identity.home);
        entries.push_back("USER=" + identity.user);
        entries.push_back("LOGNAME=" + identity.user);
    }
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Windows starts services in the system folder; a prefix without one starts them at the root.
std::string StartFolder() {
    const std::string system = ToHostPath(u"C:\\Windows\\System32");
    struct stat st {};
    return !system.empty() && ::stat(system.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? system : "/";
}

// In the child: only system calls from here on. Reports errno on the pipe when the start fails.
[[noreturn]] void RunChild(const Identity& identity, const char* folder, const char* program,
                           char* const* argv, char* const* envp, int report) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal) {
        ::signal(signal, SIG_DFL);
    }
    int error = 0;
    if (identity.change && (::setgroups(identity.groups.size(), identity.groups.data()) != 0 ||
                            ::setgid(identity.gid) != 0 || ::setuid(identity.uid) != 0)) {
        error = errno != 0 ? errno : EPERM;
    }
    if (error == 0 && ::chdir(folder) != 0) {
        error = errno;
    }
    if (error == 0) {
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(program, argv, envp);
        error = errno;
    }
    ssize_t ignored = ::write(report, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

// A start as the server's own account: posix_spawn, which shares the server's memory with the child
// until the exec instead of copying it, as a fork would have to (a large server pays for every
// page it maps), and reports a failed exec's errno itself. 0, or the errno of the failure.
int SpawnAsServer(const char* folder, const char* program, char* const* argv, char* const* envp, pid_t* pid) {
    posix_spawnattr_t attributes;
    if (const int failed = ::posix_spawnattr_init(&attributes); failed != 0) {
        return failed;
    }
    posix_spawn_file_actions_t actions;
    if (const int failed = ::posix_spawn_file_actions_init(&actions); failed != 0) {
        ::posix_spawnattr_destroy(&attributes);
        return failed;
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    int failed = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (failed == 0) {
        failed = ::posix_spawnattr_setsigmask(&attributes, &none);
    }
    if (failed == 0) {
        failed = ::posix_spawnattr_setsigdefault(&attributes, &all);
    }
    if (failed == 0) {
        failed = ::posix_spawn_file_actions_addchdir_np(&actions, folder);
    }
    if (failed == 0) {
        failed = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    if (failed == 0) {
        failed = ::posix_spawn(pid, program, &actions, &attributes, argv, envp);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    return failed;
}

// The Win32 error of a start that failed with errno error.
DWORD StartError(int error, const std::string& program) {
    return error == EPERM ? ERROR_SERVICE_LOGON_FAILED : FileErrorFromErrno(error, program);
}

} // namespace

DWORD StartServiceProcess(const std::u16string& imagePath, uid_t account, const std::string& prefixFolder,
                          StartedProcess* started) {
    Identity identity;
    if (const DWORD refused = LookUpIdentity(account, &identity); refused != ERROR_SUCCESS) {
        return refused;
    }
    const ProgramFile program = FindCommandLineProgram(imagePath);
    if (program.error != ERROR_SUCCESS) {
        return program.error;
    }
    std::vector<std::string> arguments;
    for (const std::u16string& argument : SplitCommandLine(imagePath)) {
        arguments.push_back(Utf16ToUtf8(argument));
    }
    if (arguments.empty()) {
        arguments.push_back(program.hostPath);
    }
    std::vector<std::string> environment = ServiceEnvironment(prefixFolder, identity);
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);
    const std::string folder = StartFolder();

    if (!identity.change) {
        // The program by its real path: a path through a descriptor of the server's (the prefix
        // pinned as /proc/self/fd/N) leads nowhere once the child has closed that descriptor.
        std::string executable = program.hostPath;
        if (char* real = ::realpath(program.hostPath.c_str(), nullptr); real != nullptr) {
            executable = real;
            std::free(real);
        }
        pid_t pid = 0;
        if (const int failed =
                SpawnAsServer(folder.c_str(), executable.c_str(), argv.data(), envp.data(), &pid);
            failed != 0) {
            return StartError(failed, program.hostPath);
        }
        UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        if (pidfd.Get() < 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        started->pid = pid;
        started->pidfd = std::move(pidfd);
        return ERROR_SUCCESS;
    }
    // Another account: the child becomes it between the fork and the exec.
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return Win32ErrorFromErrno(errno);
    }
    UniqueFd reading(report[0]);
    UniqueFd writing(report[1]);
    const pid_t pid = ::fork();
    if (pid < 0) {
        return Win32ErrorFromErrno(errno);
    }
    if (pid == 0) {
        RunChild(identity, folder.c_str(), program.hostPath.c_str(), argv.data(), envp.data(), writing.Get());
    }
    writing.Close();
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    // The pipe closes at the exec; a failed start writes its errno first.
    int childError = 0;
    ssize_t got = 0;
    do {
        got = ::read(reading.Get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof childError) || pidfd.Get() < 0) {
        if (pidfd.Get() < 0) {
            ::kill(pid, SIGKILL);
        }
        ::waitpid(pid, nullptr, 0);
        if (pidfd.Get() < 0) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        return StartError(childError, program.hostPath);
    }
    started->pid = pid;
    started->pidfd = std::move(pidfd);
    return ERROR_SUCCESS;
}

} // namespace platform::server
