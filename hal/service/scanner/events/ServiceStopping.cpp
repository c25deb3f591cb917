// Stopping another copy's service within its time limit, ending its process when it does not stop, each step
// logged.
#include "hal/service/scanner/events/ServiceStopping.h"

#include "platform/advapi32/service_manager.h"
#include "platform/win32.h"
#include "support/log/CoInstallerLog.h"
#include "support/utilities/MessageWait.h"
#include "support/utilities/TextRoutines.h"

namespace {

// The trailing separator lets a service name be appended directly to form the full key path.
constexpr char16_t kServicesKey[] = u"SYSTEM\\CurrentControlSet\\services\\";

// The process status of the service; false when the query fails.
bool QueryProcessStatus(SC_HANDLE hService, SERVICE_STATUS_PROCESS& status) {
    // The API demands this out parameter; the fixed-size structure makes its value of no interest
    // here.
    DWORD cbNeeded = 0;
    return QueryServiceStatusEx(hService, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                sizeof status, &cbNeeded) != FALSE;
}

} // namespace

// Each chosen format holds exactly one %08X, filled with the state's number, so 3 gives
// "SERVICE_STOP_PENDING 00000003" and 0, which is no service state, gives "Undefine 00000000".
std::u16string ServiceStateName(DWORD dwState) {
    const WCHAR* pszFormat = nullptr;
    switch (dwState) {
    case SERVICE_STOPPED:
        pszFormat = u"SERVICE_STOPPED %08X";
        break;
    case SERVICE_START_PENDING:
        pszFormat = u"SERVICE_START_PENDING %08X";
        break;
    case SERVICE_STOP_PENDING:
        pszFormat = u"SERVICE_STOP_PENDING %08X";
        break;
    case SERVICE_RUNNING:
        pszFormat = u"SERVICE_RUNNING %08X";
        break;
    case SERVICE_CONTINUE_PENDING:
        pszFormat = u"SERVICE_CONTINUE_PENDING %08X";
        break;
    case SERVICE_PAUSE_PENDING:
        pszFormat = u"SERVICE_PAUSE_PENDING %08X";
        break;
    case SERVICE_PAUSED:
        pszFormat = u"SERVICE_PAUSED %08X";
        break;
    default:
        pszFormat = u"Undefine %08X";
        break;
    }
    std::u16string strName;
    FormatString(strName, pszFormat, dwState);
    return strName;
}

bool IsServiceInstalled(const std::u16string& strServiceName) {
    const std::u16string strKey = kServicesKey + strServiceName;
    HKEY hKey = nullptr;
    // Only the key's presence matters, so it is closed again unread. Any failure to open it, a
    // denied access included, counts as not installed.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        WriteCoInstallerLog(u"The service %s is not installed", strServiceName.c_str());
        return false;
    }
    RegCloseKey(hKey);
    return true;
}

bool KillTheProcess(DWORD dwProcessId) {
    HANDLE hProcess = OpenProcess(PROCESS_TERMINATE, FALSE, dwProcessId);
    if (hProcess == nullptr) {
        WriteCoInstallerLog(u"KillTheProcess Open Process failed with 0x%08X", GetLastError());
        return false;
    }
    // TerminateProcess only starts the ending and may return before the process is gone. The -1
    // becomes exit code 0xFFFFFFFF.
    if (TerminateProcess(hProcess, static_cast<UINT>(-1))) {
        WriteCoInstallerLog(u"KillTheProcess Terminate Process successful.");
    } else {
        WriteCoInstallerLog(u"KillTheProcess Terminate Process failed with 0x%08X", GetLastError());
    }
    CloseHandle(hProcess);
    return false;
}

bool StopService(const std::u16string& strServiceName) {
    WriteCoInstallerLog(u"Attempt to stop service %s", strServiceName.c_str());
    // Leaves before the service manager is opened when there is no such service; the check logs
    // that itself.
    if (!IsServiceInstalled(strServiceName)) {
        return false;
    }
    SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (hSCM == nullptr) {
        WriteCoInstallerLog(u"Failed to open service manager with error %08X", GetLastError());
        return false;
    }
    SC_HANDLE hService = OpenServiceW(hSCM, strServiceName.c_str(), SERVICE_ALL_ACCESS);
    if (hService == nullptr) {
        // Logged before the manager handle is closed, since that call could replace the last
        // error.
        WriteCoInstallerLog(u"Failed to open Service %s with error %08X", strServiceName.c_str(),
                            GetLastError());
        CloseServiceHandle(hSCM);
        return false;
    }
    SERVICE_STATUS stopStatus{};
    // The result is not looked at: if the control is refused, the service simply stays in its
    // state and the loop below waits out the time limit.
    ControlService(hService, SERVICE_CONTROL_STOP, &stopStatus);
    const ULONGLONG ullStart = GetTickCount64();
    // Nobody sets it: the pauses between the looks are plain waits that keep messages moving.
    HANDLE hPause = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SERVICE_STATUS_PROCESS status{};
    // Stays 0 when the very first query fails, which is then logged as "Undefine 00000000" and
    // answered with false.
    DWORD dwLastState = 0;
    while (QueryProcessStatus(hService, status)) {
        dwLastState = status.dwCurrentState;
        const ULONGLONG ullElapsed = GetTickCount64() - ullStart;
        // The temporary state text lives until the end of this statement, so its c_str() stays
        // valid for the call. The elapsed time is narrowed to int to match %i.
        WriteCoInstallerLog(
            u"StopService-QueryServiceStatusEx: %s state: %s (dwCurrent-dwStart):%i dwTimeOut:%i",
            strServiceName.c_str(), ServiceStateName(dwLastState).c_str(), static_cast<int>(ullElapsed),
            static_cast<int>(kStopServiceTimeoutMs));
        // Tested before the state: a look at 14999 ms still goes on to the state test, one at
        // 15000 ms ends the process and the wait.
        if (ullElapsed >= kStopServiceTimeoutMs) {
            WriteCoInstallerLog(u"StopService %s  TimeOut", strServiceName.c_str());
            KillTheProcess(status.dwProcessId);
            break;
        }
        // The range from 2 to 6 includes SERVICE_RUNNING (4), so a service that has not yet
        // reacted is waited for too; stopped (1) and paused (7) end the loop.
        if (dwLastState < SERVICE_START_PENDING || dwLastState > SERVICE_PAUSE_PENDING) {
            break;
        }
        // Without the event the pause still happens, but no messages are handled during it.
        if (hPause == nullptr) {
            Sleep(kStopServicePollMs);
        } else {
            WaitWithMessageLoop(hPause, kStopServicePollMs);
        }
    }
    if (hPause != nullptr) {
        CloseHandle(hPause);
    }
    WriteCoInstallerLog(u"StopService-QueryServiceStatusEx: %s state: %s", strServiceName.c_str(),
                        ServiceStateName(dwLastState).c_str());
    CloseServiceHandle(hService);
    CloseServiceHandle(hSCM);
    // Judges the last state read in the loop; nothing is queried again after the process is ended,
    // so a service still pending at the time limit gives false.
    return dwLastState == SERVICE_STOPPED;
}
