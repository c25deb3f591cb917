// RunProcessAndWait.
#include "support/utilities/RunProcess.h"

#include <new>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/kernel32/process/processes.h"
#include "platform/winapi/errors.h"
#include "support/utilities/MessageWait.h"

// Starts a program with a command line built from its file name and arguments, then waits through
// WaitWithMessageLoop so the caller's windows stay responsive. The exit code is read whatever the
// wait returned, and the wait's result is used only if that read fails.
int RunProcessAndWait(const std::u16string& strExecutable, const std::u16string& strCurrentFolder,
                      const std::u16string& strArguments, DWORD dwCreationFlags, int iWaitSeconds) {
    std::u16string strArgs = strArguments;
    if (!strArgs.empty() && strArgs[0] != u' ') {
        strArgs.insert(strArgs.begin(), u' ');
    }
    const std::size_t uSlash = strExecutable.rfind(u'\\');
    // "C:\Tools\run.exe" with "/q" gives "run.exe /q"; the full path goes to CreateProcessW
    // separately.
    const std::u16string strCommand =
        (uSlash == std::u16string::npos ? strExecutable : strExecutable.substr(uSlash + 1)) + strArgs;

    // CreateProcessW may write into the command line, so it needs a modifiable, terminated buffer.
    std::vector<WCHAR> commandLine;
    try {
        commandLine.assign(strCommand.begin(), strCommand.end());
        commandLine.push_back(0);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(strExecutable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, dwCreationFlags,
                        nullptr, strCurrentFolder.c_str(), &startup, &process)) {
        return static_cast<int>(GetLastError());
    }
    DWORD dwResult = 0;
    if (iWaitSeconds != 0) {
        // Any negative value waits without limit; 2 becomes 2000 ms.
        const DWORD dwTimeout = iWaitSeconds < 0 ? INFINITE : static_cast<DWORD>(iWaitSeconds) * 1000;
        dwResult = WaitWithMessageLoop(process.hProcess, dwTimeout);
    }
    DWORD dwExitCode = 0;
    const int iResult = GetExitCodeProcess(process.hProcess, &dwExitCode) ? static_cast<int>(dwExitCode)
                                                                          : static_cast<int>(dwResult);
    // Closing the handles does not end a program that is still running.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return iResult;
}
