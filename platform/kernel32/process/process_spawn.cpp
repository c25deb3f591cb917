#include "platform/kernel32/process/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/host_environment.h"
#include "platform/kernel32/environment.h"
#include "platform/winapi/errors.h"
#include "platform/kernel32/file/files.h"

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

} // namespace

DWORD SpawnProcess(const std::string& executable, const std::vector<std::string>& arguments,
                   const std::string& folder, pid_t& pid) {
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

    SpawnSetup setup;
    int error = setup.Prepare(folder);
    if (error == 0) {
        error = ::posix_spawn(&pid, executable.c_str(), setup.Actions(), setup.Attributes(), argv.data(),
                              environment.Entries());
    }
    return error == 0 ? ERROR_SUCCESS : FileErrorFromErrno(error, executable);
}

} // namespace platform
