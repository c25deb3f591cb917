// The scan job's construction and the small steps all its parts use: the error of a failed
// command, the error line, and the pause of a wait that a cancel ends early.
#include "lld/core/read/ScanJob.h"

#include "support/log/LogLine.h"
#include "support/utilities/MessageWait.h"

LLDError CommandFailure(CEngineInterface& commands) {
    const LLDError lError = commands.InterpretSenseData(commands.GetLastSense());
    return lError != LLD_SUCCESS ? lError : LLD_UNKNOWN_ERROR;
}

CScanJob::CScanJob(CEngineInterface& commands, CScannerSettings_Eng& settings, CLogClient& log,
                   IScanJobHost& host)
    : m_EngineScanner(commands), m_Settings(settings), m_Log(log), m_Host(host) {}

LLDError CScanJob::FailedCommandError() {
    return CommandFailure(m_EngineScanner);
}

void CScanJob::LogError(const WCHAR* pszLine) {
    KRN_LOG_ERROR(m_Log, u"%s", pszLine);
}

void CScanJob::PauseForCancel(DWORD dwMilliseconds) {
    const HANDLE hCancelEvent = m_Host.CancelEvent();
    if (hCancelEvent != nullptr) {
        WaitWithMessageLoop(hCancelEvent, dwMilliseconds);
        return;
    }
    // Without the event (it could not be made) the pause still dispatches messages, on an event
    // of its own that nobody sets.
    HANDLE hPause = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (hPause == nullptr) {
        Sleep(dwMilliseconds);
        return;
    }
    WaitWithMessageLoop(hPause, dwMilliseconds);
    CloseHandle(hPause);
}
