// CConsoleSessionLauncher: Start and End, and the process started and ended by id and program name.
#include "ConsoleSessionLauncher.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/advapi32/process_as_user.h"
#include "platform/advapi32/tokens.h"
#include "platform/core/handle_table.h"
#include "platform/kernel32/process/command_line.h"
#include "platform/kernel32/process/processes.h"
#include "platform/text/unicode.h"
#include "platform/wtsapi32/wtsapi.h"

namespace {

// The longest executable path the image-name query is given room for.
constexpr DWORD kImagePathCapacity = 32768;

// The exit code a process ended by the launcher gets.
constexpr UINT kEndedExitCode = 1;

HRESULT LastErrorResult() {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// The BSTR's text; nothing when it is empty or holds a null character, which would cut the text
// short where the Windows API reads it.
bool ReadText(BSTR text, std::u16string_view& out) {
    const UINT length = SysStringLen(text);
    if (length == 0) {
        return false;
    }
    out = std::u16string_view(text, length);
    return out.find(u'\0') == std::u16string_view::npos;
}

// The file name part of a Windows path: what follows its last "\" or "/".
std::u16string_view FileNamePart(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

class ProcessHandle {
public:
    explicit ProcessHandle(HANDLE handle) : m_handle(handle) {}
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ~ProcessHandle() {
        if (m_handle != nullptr) {
            CloseHandle(m_handle);
        }
    }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

} // namespace

HRESULT CConsoleSessionLauncher::Start(BSTR bstrCommandLine, DWORD dwFlags, DWORD* pdwReserved,
                                       DWORD* pdwProcessId) {
    try {
        return StartProcess(bstrCommandLine, dwFlags, pdwReserved, pdwProcessId);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CConsoleSessionLauncher::End(BSTR bstrProgram, DWORD dwFlags, DWORD dwProcessId) {
    try {
        return EndProcess(bstrProgram, dwFlags, dwProcessId);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

void* CConsoleSessionLauncher::FindInterface(REFIID riid) {
    return IsEqualIID(riid, IID_IConsoleSessionLauncher) ? static_cast<IConsoleSessionLauncher*>(this)
                                                         : nullptr;
}

HRESULT CConsoleSessionLauncher::StartProcess(BSTR commandLine, DWORD flags, DWORD* reserved,
                                              DWORD* processId) {
    if (processId == nullptr) {
        return E_POINTER;
    }
    *processId = 0;
    if (reserved != nullptr) {
        *reserved = 0;
    }
    std::u16string_view text;
    if (flags != 0 || !ReadText(commandLine, text)) {
        return E_INVALIDARG;
    }
    // The program is the command line's first argument by the Windows rules; a line of blanks or
    // one that starts with an empty quoted name names none.
    const std::vector<std::u16string> arguments = platform::SplitCommandLine(text);
    if (arguments.empty() || arguments.front().empty()) {
        return E_INVALIDARG;
    }
    // The program runs directly with the line as its arguments: no shell ever reads it. It runs as
    // the user logged on at the console; a launcher that may not start programs as another
    // account (one not run as LocalSystem) starts it as its own.
    std::u16string line(text);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    HANDLE token = nullptr;
    BOOL started = FALSE;
    if (WTSQueryUserToken(WTSGetActiveConsoleSessionId(), &token)) {
        started = CreateProcessAsUserW(token, nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                       nullptr, &startup, &info);
        const DWORD error = GetLastError();
        CloseHandle(token);
        SetLastError(error);
    } else if (GetLastError() == ERROR_PRIVILEGE_NOT_HELD) {
        started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &info);
    }
    if (!started) {
        return LastErrorResult();
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    *processId = info.dwProcessId;
    return S_OK;
}

HRESULT CConsoleSessionLauncher::EndProcess(BSTR program, DWORD flags, DWORD processId) {
    std::u16string_view name;
    if (flags != 0 || processId == 0 || !ReadText(program, name) || FileNamePart(name).empty()) {
        return E_INVALIDARG;
    }
    const ProcessHandle process(
        OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (process.Get() == nullptr) {
        return LastErrorResult();
    }
    // The id may have been reused by another program since the start: only the program that was
    // asked for is ended.
    std::vector<WCHAR> image(kImagePathCapacity);
    DWORD size = kImagePathCapacity;
    if (!QueryFullProcessImageNameW(process.Get(), 0, image.data(), &size)) {
        return LastErrorResult();
    }
    if (!platform::EqualsNoCase(FileNamePart(std::u16string_view(image.data(), size)), FileNamePart(name))) {
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    if (!TerminateProcess(process.Get(), kEndedExitCode)) {
        return LastErrorResult();
    }
    return S_OK;
}
