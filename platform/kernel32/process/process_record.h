// What this process knows of one host process: its pidfd, whether it is this process's own child
// (and so this process's to reap), and its exit code once known. Every handle of this process to
// the process shares the one record, so whichever handle reaps the child, all of them see its
// exit code.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>

#include "platform/winapi/types.h"

namespace platform {

class ProcessRecord {
public:
    // A child that this process has just started; the record takes the pidfd.
    static std::shared_ptr<ProcessRecord> ForNewChild(pid_t pid, int pidfd);

    // This process's record of the process id when it has one, else a new one. Null with the
    // Win32 error: ERROR_INVALID_PARAMETER for no such process, ERROR_ACCESS_DENIED for a process
    // of another user (unless this process runs as root).
    static std::shared_ptr<ProcessRecord> ForProcessId(pid_t pid, DWORD& error);

    // A child whose records are all gone before it was reaped goes to the reaper.
    ~ProcessRecord();
    ProcessRecord(const ProcessRecord&) = delete;
    ProcessRecord& operator=(const ProcessRecord&) = delete;

    pid_t Pid() const { return m_pid; }
    // Polls readable once the process has ended, and stays so.
    int Descriptor() const { return m_pidfd; }
    bool HasEnded() const;

    // Reaps an own child that has ended, keeping its exit code.
    void ReapIfEnded();

    // STILL_ACTIVE while the process runs. False (error set) when the code is not known.
    bool ExitCode(DWORD& code, DWORD& error);

    // Ends the process, which then reports exitCode; answers a Win32 error.
    DWORD Terminate(UINT exitCode);

private:
    ProcessRecord(pid_t pid, int pidfd, bool child);

    bool IsOwnChild() const;
    void LockedReap();

    const pid_t m_pid;
    const int m_pidfd;
    const bool m_child;
    const pid_t m_owner; // the process that made the record: only it may reap a child
    std::mutex m_mutex;
    bool m_reaped = false;
    std::optional<DWORD> m_exitCode;
    std::optional<DWORD> m_terminateCode;
};

} // namespace platform
