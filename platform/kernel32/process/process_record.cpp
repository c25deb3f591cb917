// The table of process records: opening a process's pidfd, its exit code, its reaping, and killing it.
#include "platform/kernel32/process/process_record.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <unordered_map>

#include "platform/core/win32_error.h"
#include "platform/kernel32/process/child_reaper.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// A process ended by a signal that this process did not send reports what a host shell would.
constexpr DWORD kSignalExitBase = 128;

struct RecordTable {
    std::mutex mutex;
    std::unordered_map<pid_t, std::weak_ptr<ProcessRecord>> records;
};

// Never destroyed: records may outlive main's return in threads that still hold handles.
RecordTable& Table() {
    static auto* table = new RecordTable;
    return *table;
}

int OpenPidFd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool SendKill(int pidfd) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
}

// Another user's process is closed to a caller that is not root. Checked after the pidfd is
// open, so the process that /proc shows is the one the descriptor names.
bool BelongsToCaller(pid_t pid) {
    const uid_t self = ::geteuid();
    if (self == 0) {
        return true;
    }
    struct stat st {};
    const std::string folder = "/proc/" + std::to_string(pid);
    return ::stat(folder.c_str(), &st) == 0 && st.st_uid == self;
}

} // namespace

ProcessRecord::ProcessRecord(pid_t pid, int pidfd, bool child)
    : m_pid(pid), m_pidfd(pidfd), m_child(child), m_owner(::getpid()) {}

ProcessRecord::~ProcessRecord() {
    {
        RecordTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.records.find(m_pid);
        if (found != table.records.end() && found->second.expired()) {
            table.records.erase(found);
        }
    }
    if (IsOwnChild() && !m_reaped) {
        AdoptEndingChild(m_pid, m_pidfd);
        return;
    }
    ::close(m_pidfd);
}

std::shared_ptr<ProcessRecord> ProcessRecord::ForNewChild(pid_t pid, int pidfd) {
    std::shared_ptr<ProcessRecord> record(new ProcessRecord(pid, pidfd, true));
    RecordTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.records[pid] = record;
    return record;
}

std::shared_ptr<ProcessRecord> ProcessRecord::ForProcessId(pid_t pid, DWORD& error) {
    // Taken out of the table under its lock but kept past it: should this be the last owner,
    // the record's destructor takes the table's lock itself.
    std::shared_ptr<ProcessRecord> known;
    {
        RecordTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.records.find(pid);
        if (found != table.records.end()) {
            known = found->second.lock();
        }
    }
    // A reaped child's id may name another process by now.
    if (known != nullptr && known->IsOwnChild()) {
        std::lock_guard<std::mutex> recordLock(known->m_mutex);
        if (!known->m_reaped) {
            return known;
        }
    }
    const int pidfd = OpenPidFd(pid);
    if (pidfd < 0) {
        error = Win32ErrorFromErrno(errno);
        return nullptr;
    }
    if (!BelongsToCaller(pid)) {
        ::close(pidfd);
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    return std::shared_ptr<ProcessRecord>(new ProcessRecord(pid, pidfd, false));
}

bool ProcessRecord::IsOwnChild() const {
    return m_child && m_owner == ::getpid();
}

bool ProcessRecord::HasEnded() const {
    pollfd entry{m_pidfd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

void ProcessRecord::ReapIfEnded() {
    if (!IsOwnChild() || !HasEnded()) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    LockedReap();
}

// The pidfd polls readable once the child has exited, so the wait that follows returns at once.
void ProcessRecord::LockedReap() {
    if (m_reaped) {
        return;
    }
    siginfo_t info{};
    int result = -1;
    do {
        result = WaitForPidFd(m_pidfd, &info, WEXITED);
    } while (result != 0 && errno == EINTR);
    m_reaped = true;
    if (result != 0) {
        return; // reaped by someone else: the code is lost
    }
    if (info.si_code == CLD_EXITED) {
        m_exitCode = static_cast<DWORD>(info.si_status);
    } else if (m_terminateCode) {
        m_exitCode = m_terminateCode;
    } else {
        m_exitCode = kSignalExitBase + static_cast<DWORD>(info.si_status);
    }
}

bool ProcessRecord::ExitCode(DWORD& code, DWORD& error) {
    if (!HasEnded()) {
        code = STILL_ACTIVE;
        return true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (IsOwnChild()) {
        LockedReap();
    }
    const std::optional<DWORD> known = m_exitCode ? m_exitCode : m_terminateCode;
    if (!known) {
        error = ERROR_NOT_SUPPORTED;
        return false;
    }
    code = *known;
    return true;
}

DWORD ProcessRecord::Terminate(UINT exitCode) {
    if (m_pid == ::getpid()) {
        ::_exit(static_cast<int>(exitCode));
    }
    if (HasEnded()) {
        return ERROR_ACCESS_DENIED;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::optional<DWORD> previous = m_terminateCode;
    if (!m_terminateCode) {
        m_terminateCode = exitCode;
    }
    if (!SendKill(m_pidfd)) {
        m_terminateCode = previous; // it ended on its own meanwhile, or is not ours to end
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

} // namespace platform
