// The process and main-thread objects behind process handles, and CreateProcessW, OpenProcess,
// GetExitCodeProcess, TerminateProcess and QueryFullProcessImageNameW.
#include "platform/kernel32/process/processes.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/entry_guard.h"
#include "platform/core/fail.h"
#include "platform/core/handle_table.h"
#include "platform/core/prefix.h"
#include "platform/core/win32_error.h"
#include "platform/kernel32/loader/module_image.h"
#include "platform/kernel32/process/command_line.h"
#include "platform/kernel32/process/executable_search.h"
#include "platform/kernel32/process/process_record.h"
#include "platform/kernel32/process/process_spawn.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// A command line holds at most 32767 characters with its terminator.
constexpr std::size_t kMaxCommandLine = 32766;
// CreateProcessAs refuses a call with a bit outside this mask: 0x00000004 leaves 4 after masking
// and fails, while CREATE_NO_WINDOW leaves 0 and passes.
constexpr DWORD kAcceptedCreationFlags = DETACHED_PROCESS | CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS |
                                         CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT |
                                         CREATE_DEFAULT_ERROR_MODE | CREATE_NO_WINDOW;
// Either bit is enough, since Grants looks for an overlap and not for the whole mask.
constexpr ACCESS_MASK kQueryRights = PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION;

// One handle to a process, with the access it was opened for.
class ProcessObject final : public KernelObject {
public:
    // The access is fixed for the life of the object, so two handles to one process can differ in
    // what they grant while sharing one record.
    ProcessObject(std::shared_ptr<ProcessRecord> record, ACCESS_MASK access)
        : m_record(std::move(record)), m_access(access) {}

    ProcessRecord& Record() const { return *m_record; }
    // True when at least one of the given rights is held. A caller that needs two rights together
    // has to ask for each in its own call.
    bool Grants(ACCESS_MASK rights) const { return (m_access & rights) != 0; }

    // Without SYNCHRONIZE there is no descriptor to wait on, and -1 is what makes the wait fail
    // instead of blocking.
    int WaitDescriptor() const override { return Grants(SYNCHRONIZE) ? m_record->Descriptor() : -1; }
    // A wait that saw the process end reaps it, so a waited-for child leaves no zombie.
    bool CompleteWait() override {
        m_record->ReapIfEnded();
        return true;
    }

private:
    std::shared_ptr<ProcessRecord> m_record;
    const ACCESS_MASK m_access;
};

// The handle of a new process's main thread: signalled when the process ends.
class MainThreadObject final : public KernelObject {
public:
    explicit MainThreadObject(std::shared_ptr<ProcessRecord> record) : m_record(std::move(record)) {}
    // No rights are checked here: this object keeps no access mask, and CreateProcessAs creates it
    // only for the process's starter.
    int WaitDescriptor() const override { return m_record->Descriptor(); }
    bool CompleteWait() override {
        m_record->ReapIfEnded();
        return true;
    }

private:
    // The same record as in the process handle, so a child reaped through a wait on the thread
    // still answers its exit code through the process handle.
    std::shared_ptr<ProcessRecord> m_record;
};

// Null means the caller returns its failure value at once and sets no error of its own, so a
// missing right has to be recorded here.
std::shared_ptr<ProcessObject> LookUpProcess(HANDLE handle, ACCESS_MASK rights) {
    auto process = HandleTable::Instance().LookupAs<ProcessObject>(handle);
    if (process != nullptr && !process->Grants(rights)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return process;
}

// The host folder the new process starts in: empty for the caller's own.
DWORD StartFolder(LPCWSTR currentDirectory, std::string& folder) {
    // folder stays empty, which SpawnProcess takes as the caller's current folder.
    if (currentDirectory == nullptr) {
        return ERROR_SUCCESS;
    }
    folder = ToHostPath(std::u16string_view(currentDirectory, WideLength(currentDirectory)));
    struct stat st {};
    // An empty path must stop here, because passed on it would silently mean the caller's own
    // folder. stat follows symbolic links, so a link to a folder is accepted.
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return ERROR_DIRECTORY;
    }
    return ERROR_SUCCESS;
}

// The first piece becomes the program's argv[0]: "C:\Program Files\x.exe" -y, with the path
// quoted, gives two arguments, the path without its quotes and -y.
std::vector<std::string> HostArguments(std::u16string_view commandLine) {
    std::vector<std::string> arguments;
    for (const std::u16string& argument : SplitCommandLine(commandLine)) {
        arguments.push_back(Utf16ToUtf8(argument));
    }
    return arguments;
}

// Opens the pidfd of a child just started; a child that cannot be tracked is not left running.
DWORD TrackChild(pid_t pid, std::shared_ptr<ProcessRecord>& record) {
    // A child that has ended already can still be opened here as long as it is not reaped, since a
    // zombie keeps its process id.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // errno is translated before kill and waitpid, as either may overwrite it.
        const DWORD error = Win32ErrorFromErrno(errno);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return error;
    }
    record = ProcessRecord::ForNewChild(pid, pidfd);
    return ERROR_SUCCESS;
}

// The command line, program and folder are all checked before the spawn, so those errors leave no
// child behind. record is set only when the last step, TrackChild, succeeds.
DWORD StartProcess(LPCWSTR applicationName, LPCWSTR commandLineText, LPCWSTR currentDirectory,
                   const SpawnCredentials* credentials, std::shared_ptr<ProcessRecord>& record) {
    // With no command line the application name takes its place and is split like one: an unquoted
    // C:\Program Files\x.exe reaches the program as C:\Program and Files\x.exe.
    const std::u16string_view commandLine =
        commandLineText != nullptr   ? std::u16string_view(commandLineText, WideLength(commandLineText))
        : applicationName != nullptr ? std::u16string_view(applicationName, WideLength(applicationName))
                                     : std::u16string_view();
    // 32766 characters pass and 32767 are refused. An empty command line is accepted only beside
    // an application name, which then names the program.
    if (commandLine.size() > kMaxCommandLine || (applicationName == nullptr && commandLine.empty())) {
        return ERROR_INVALID_PARAMETER;
    }
    const ProgramFile program =
        applicationName != nullptr
            ? FindApplicationFile(std::u16string_view(applicationName, WideLength(applicationName)))
            : FindCommandLineProgram(commandLine);
    if (program.error != ERROR_SUCCESS) {
        return program.error;
    }
    std::string folder;
    const DWORD folderError = StartFolder(currentDirectory, folder);
    if (folderError != ERROR_SUCCESS) {
        return folderError;
    }
    pid_t pid = 0;
    const DWORD spawnError =
        SpawnProcess(program.hostPath, HostArguments(commandLine), folder, pid, credentials);
    if (spawnError != ERROR_SUCCESS) {
        return spawnError;
    }
    return TrackChild(pid, record);
}

} // namespace
} // namespace platform

BOOL platform::CreateProcessAs(const SpawnCredentials* credentials, LPCWSTR lpApplicationName,
                               LPWSTR lpCommandLine, DWORD dwCreationFlags, LPVOID lpEnvironment,
                               LPCWSTR lpCurrentDirectory, LPPROCESS_INFORMATION lpProcessInformation) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        // These checks come before the start, so a refused call has created no process.
        if (lpProcessInformation == nullptr || lpEnvironment != nullptr ||
            (dwCreationFlags & ~kAcceptedCreationFlags) != 0) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        std::shared_ptr<ProcessRecord> record;
        const DWORD error =
            StartProcess(lpApplicationName, lpCommandLine, lpCurrentDirectory, credentials, record);
        if (error != ERROR_SUCCESS) {
            return Fail(error);
        }
        HandleTable& table = HandleTable::Instance();
        HANDLE process = table.Insert(std::make_shared<ProcessObject>(record, PROCESS_ALL_ACCESS));
        // The thread handle is tried only once the process handle exists, so a null thread stands
        // for the failure of either insertion.
        HANDLE thread =
            process != nullptr ? table.Insert(std::make_shared<MainThreadObject>(record)) : nullptr;
        if (thread == nullptr) {
            // The process runs on; without handles it is the reaper's.
            if (process != nullptr) {
                // The caller never receives this handle, so it would otherwise stay in the table
                // for good.
                table.Close(process);
            }
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        // The caller's structure is written only after both handles exist; on failure it keeps its
        // former contents.
        lpProcessInformation->hProcess = process;
        lpProcessInformation->hThread = thread;
        lpProcessInformation->dwProcessId = static_cast<DWORD>(record->Pid());
        // On Linux the main thread's id equals the process id.
        lpProcessInformation->dwThreadId = static_cast<DWORD>(record->Pid());
        return TRUE;
    });
}

// The unnamed parameters (both security attributes, handle inheritance and the start-up record)
// are ignored. Null credentials keep this process's own account.
BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
                    LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW, LPPROCESS_INFORMATION lpProcessInformation) {
    return platform::CreateProcessAs(nullptr, lpApplicationName, lpCommandLine, dwCreationFlags,
                                     lpEnvironment, lpCurrentDirectory, lpProcessInformation);
}

HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL, DWORD dwProcessId) {
    using namespace platform;
    return platform::GuardLastError(nullptr, [&]() -> HANDLE {
        // pid_t is signed, so a larger id would turn negative in the cast below: 0xFFFFFFF0 would
        // become -16, which names no single process.
        if (dwProcessId == 0 || dwProcessId > static_cast<DWORD>(INT_MAX)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        DWORD error = ERROR_SUCCESS;
        std::shared_ptr<ProcessRecord> record =
            ProcessRecord::ForProcessId(static_cast<pid_t>(dwProcessId), error);
        if (record == nullptr) {
            SetLastError(error);
            return nullptr;
        }
        ACCESS_MASK access = dwDesiredAccess;
        // The image name query asks for the limited right alone, so it is added here: 0x0400 is
        // stored as 0x1400.
        if ((access & PROCESS_QUERY_INFORMATION) != 0) {
            access |= PROCESS_QUERY_LIMITED_INFORMATION;
        }
        return HandleTable::Instance().Insert(std::make_shared<ProcessObject>(std::move(record), access));
    });
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    using namespace platform;
    // The handle and its rights are checked before the pointer, so a handle without a query right
    // gives ERROR_ACCESS_DENIED even when lpExitCode is null.
    auto process = LookUpProcess(hProcess, kQueryRights);
    if (process == nullptr) {
        return FALSE;
    }
    if (lpExitCode == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    DWORD error = ERROR_SUCCESS;
    if (!process->Record().ExitCode(*lpExitCode, error)) {
        return Fail(error);
    }
    return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    using namespace platform;
    auto process = LookUpProcess(hProcess, PROCESS_TERMINATE);
    if (process == nullptr) {
        return FALSE;
    }
    // The record, not the handle, takes the exit code, which is how other handles sharing that
    // record come to answer it.
    const DWORD error = process->Record().Terminate(uExitCode);
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL QueryFullProcessImageNameW(HANDLE hProcess, DWORD dwFlags, LPWSTR lpExeName, PDWORD lpdwSize) {
    using namespace platform;
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        auto process = LookUpProcess(hProcess, PROCESS_QUERY_LIMITED_INFORMATION);
        if (process == nullptr) {
            return FALSE;
        }
        if (dwFlags != 0 || lpExeName == nullptr || lpdwSize == nullptr) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        const std::string link = "/proc/" + std::to_string(process->Record().Pid()) + "/exe";
        // readlink adds no terminator and cuts a long target without an error, so the size of this
        // buffer also serves to detect a cut below.
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
        // Saved at once, because the HasEnded call may change errno.
        const int readError = errno;
        // Read before the check: a process that ended may have had its id taken by another.
        if (process->Record().HasEnded()) {
            return Fail(ERROR_GEN_FAILURE);
        }
        // A completely filled buffer counts as a failure, since the path may have been cut.
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            return Fail(readError == EACCES || readError == EPERM ? ERROR_ACCESS_DENIED : ERROR_GEN_FAILURE);
        }
        target.resize(static_cast<std::size_t>(length));
        // The link of an executable that was deleted or replaced while it runs carries this mark.
        const std::string_view deleted = " (deleted)";
        // The size test keeps the path from becoming empty. "/opt/x (deleted)" has 16 characters,
        // loses the 10 of the mark and leaves "/opt/x".
        if (target.size() > deleted.size() && target.ends_with(deleted)) {
            target.resize(target.size() - deleted.size());
        }
        const std::u16string path = WindowsPathOfHostFile(target);
        // The terminator needs a place too: a path of 10 characters fits a size of 11 but not of
        // 10. On this failure *lpdwSize is left as it was.
        if (path.size() >= *lpdwSize) {
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        // copy writes no terminator, so it is added separately; the check above guarantees its
        // place.
        path.copy(lpExeName, path.size());
        lpExeName[path.size()] = u'\0';
        *lpdwSize = static_cast<DWORD>(path.size());
        return TRUE;
    });
}
