// Processes: CreateProcessW, OpenProcess, GetExitCodeProcess, TerminateProcess and
// QueryFullProcessImageNameW. A program is an ELF executable with a Windows file name; it is run
// directly (no shell) with its command line split by the Windows rules (command_line.h) into its
// arguments, and it inherits the whole environment, the Windows variables included. A process
// handle waits on the process's pidfd: it is signalled, and stays so, once the process has ended.
// Exit codes are those the host keeps, so a program's exit code reaches its parent as its low
// eight bits (a return of -1 reads as 255).
#pragma once

#include "platform/winapi/access_rights.h"
#include "platform/winapi/types.h"

constexpr ACCESS_MASK PROCESS_TERMINATE = 0x0001;
constexpr ACCESS_MASK PROCESS_QUERY_INFORMATION = 0x0400;
constexpr ACCESS_MASK PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr ACCESS_MASK PROCESS_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF;

// Creation flags that change nothing on this host and are accepted as such; any other flag (a
// suspended start above all) is refused with ERROR_INVALID_PARAMETER.
constexpr DWORD DETACHED_PROCESS = 0x00000008;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;
constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
constexpr DWORD CREATE_DEFAULT_ERROR_MODE = 0x04000000;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// lpApplicationName, when given, is the program's Windows path as it stands (relative to the
// current folder when relative; no search, no default extension); the command line then goes to
// the program unchanged. Without it the program is the command line's first token: a quoted one
// is taken whole, an unquoted one is tried at each blank in turn ("C:\Program Files\x.exe -y"
// finds C:\Program Files\x.exe); ".exe" is added to a name without extension, and a bare name is
// searched in the caller's executable folder, the current folder, the system folder, the Windows
// folder and the folders of "Path". lpCurrentDirectory, when given, must name an existing folder
// (ERROR_DIRECTORY otherwise, also for an empty text). lpEnvironment must be null: the child
// inherits this process's environment. Handles are never inherited (the handle table is the
// process's own), and the start-up record is not read. hProcess has PROCESS_ALL_ACCESS; hThread
// stands for the main thread and is signalled when the process ends; dwThreadId is the process id.
// Errors: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT
// (not an ELF executable), ERROR_DIRECTORY, ERROR_INVALID_PARAMETER, ERROR_NOT_ENOUGH_MEMORY.
BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                    LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                    BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                    LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);

// ERROR_INVALID_PARAMETER for process id 0 and for an id that names no process; ERROR_ACCESS_DENIED
// for a process of another user unless the caller runs as root. The handle grants what was asked:
// waits need SYNCHRONIZE (a wait without it fails), GetExitCodeProcess and the image name need a
// query right (PROCESS_QUERY_INFORMATION implies the limited one), TerminateProcess needs
// PROCESS_TERMINATE; ERROR_ACCESS_DENIED otherwise.
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);

// STILL_ACTIVE (259) while the process runs. An ended process of another parent has an exit code
// this host does not tell: that fails with ERROR_NOT_SUPPORTED, unless this process ended it with
// TerminateProcess, whose code it then answers.
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);

// Ends the process at once; its exit code becomes uExitCode for every handle of this process.
// A process that has ended already gives ERROR_ACCESS_DENIED.
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);

// The Windows-style path of the process's executable (Z:\... outside the prefix). dwFlags must be
// 0. *lpdwSize is the buffer's size in characters on entry and the path's length on success;
// ERROR_INSUFFICIENT_BUFFER when the path and its terminator do not fit.
BOOL QueryFullProcessImageNameW(HANDLE hProcess, DWORD dwFlags, LPWSTR lpExeName, PDWORD lpdwSize);

namespace platform {

struct SpawnCredentials;

// CreateProcessW's start, as the account given (null: this process's own); CreateProcessAsUserW
// (advapi32/process_as_user.h) starts through it.
BOOL CreateProcessAs(const SpawnCredentials* credentials, LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                     DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                     LPPROCESS_INFORMATION lpProcessInformation);

} // namespace platform
