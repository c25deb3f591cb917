// The service of the service manager's tests. Its ImagePath's arguments say what it does:
//   --report <windows path>   appends one line per thing that happens to it
//   --accept <number>         the controls it accepts once running (default 0xE7)
//   --com <clsid>             serves a counter class as a local COM server while it runs
// Lines: "main <argument count> <arguments>", "control <code> <event type>", "device <type>
// <interface name>", "session <type> <session id>". Control 200 answers 1234, so a caller can
// see the handler's answer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/advapi32/service_dispatcher.h"
#include "platform/core/prefix.h"
#include "platform/ole32/class_factory.h"
#include "platform/ole32/guid_strings.h"
#include "platform/ole32/server_locks.h"
#include "platform/text/unicode.h"
#include "platform/user32/device_notifications.h"
#include "platform/win32.h"
#include "platform/winapi/still_image.h"
#include "testing/com/TestObjects.h"

namespace {

// The longest a run lasts without a stop, on the platform clock.
constexpr ULONGLONG kLongestRunMs = 120000;

// The settings here are filled by main before the dispatcher starts, so the service's code finds
// them in place. RunService then sets g_status and later g_stop, through which Handler reports
// states and ends the run. The mutex guards the report file alone.
std::string g_report;
DWORD g_accept = 0xE7;
std::u16string g_comClass;
std::mutex g_reportMutex;
SERVICE_STATUS_HANDLE g_status = nullptr;
HANDLE g_stop = nullptr;
platform::ServerLocks g_locks;

// Opens, appends and closes for each line, so a test reading the file sees a line as soon as it is
// noted. The lock keeps lines from Handler and RunService from mixing. If the file cannot be
// opened the line is dropped and the service goes on.
void Note(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_reportMutex);
    if (FILE* file = std::fopen(g_report.c_str(), "a")) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

// Needs g_status, so RunService registers the handler first. The pending and stopped states are
// reported with 0 accepted controls, running and paused with g_accept.
void Report(DWORD state, DWORD accepted) {
    SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, state, accepted, NO_ERROR, 0, 0, 0};
    SetServiceStatus(g_status, &status);
}

DWORD Handler(DWORD control, DWORD eventType, LPVOID eventData, LPVOID) {
    switch (control) {
    case SERVICE_CONTROL_STOP:
        Note("control 1 0");
        // The pending state is reported before the event is set: the event releases RunService,
        // which goes on to report SERVICE_STOPPED, and a late SERVICE_STOP_PENDING could otherwise
        // overwrite that.
        Report(SERVICE_STOP_PENDING, 0);
        SetEvent(g_stop);
        return NO_ERROR;
    // Pausing changes the reported state alone; WaitForStop keeps running and dispatching
    // messages.
    case SERVICE_CONTROL_PAUSE:
        Note("control 2 0");
        Report(SERVICE_PAUSED, g_accept);
        return NO_ERROR;
    case SERVICE_CONTROL_CONTINUE:
        Note("control 3 0");
        Report(SERVICE_RUNNING, g_accept);
        return NO_ERROR;
    case SERVICE_CONTROL_DEVICEEVENT: {
        // The control code decides what eventData points to. The filter in RunService asks for
        // device interfaces, whose record carries the name.
        const auto* record = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(eventData);
        Note("device " + std::to_string(eventType) + " " + platform::Utf16ToUtf8(record->dbcc_name));
        return NO_ERROR;
    }
    case SERVICE_CONTROL_SESSIONCHANGE: {
        const auto* session = static_cast<const WTSSESSION_NOTIFICATION*>(eventData);
        Note("session " + std::to_string(eventType) + " " + std::to_string(session->dwSessionId));
        return NO_ERROR;
    }
    case 200:
        Note("control 200 0");
        return 1234;
    // Other controls are logged with their numbers and succeed: control 129 with event type 0
    // gives "control 129 0".
    default:
        Note("control " + std::to_string(control) + " " + std::to_string(eventType));
        return NO_ERROR;
    }
}

// Serves the counter class while the service runs; its calls run on this thread's messages.
DWORD RegisterCounterClass() {
    // Returns the registration cookie, where 0 means nothing is registered. The class id is parsed
    // before the apartment is entered, so a bad id leaves COM untouched on this thread.
    CLSID clsid{};
    if (g_comClass.empty() || FAILED(CLSIDFromString(g_comClass.c_str(), &clsid)) ||
        FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 0;
    }
    IClassFactory* factory = nullptr;
    DWORD cookie = 0;
    if (SUCCEEDED(platform::ClassFactory::Create(&platform::ComObject<com_tests::LocalCounter>::Create,
                                                 &g_locks, IID_IClassFactory,
                                                 reinterpret_cast<void**>(&factory)))) {
        CoRegisterClassObject(clsid, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        // Drops this function's own reference; COM holds its own for as long as the class is
        // registered.
        factory->Release();
    }
    return cookie;
}

void WaitForStop() {
    const ULONGLONG deadline = GetTickCount64() + kLongestRunMs;
    while (GetTickCount64() < deadline) {
        // The 100 ms limit brings the loop back to the deadline check even when no message
        // arrives. A timeout or a new message both fall through to the message loop.
        if (MsgWaitForMultipleObjects(1, &g_stop, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0) {
            return;
        }
        MSG message;
        // Empties the whole queue, because the wait wakes for new input and not for messages
        // already seen and left there.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
}

void RunService(DWORD argc, LPWSTR* argv) {
    std::string line = "main " + std::to_string(argc);
    for (DWORD i = 0; i < argc; ++i) {
        line += " " + platform::Utf16ToUtf8(argv[i]);
    }
    Note(line);
    // Looked up by name, as the HAL service does.
    using RegisterHandler = SERVICE_STATUS_HANDLE (*)(LPCWSTR, LPHANDLER_FUNCTION_EX, LPVOID);
    using RegisterNotification = HDEVNOTIFY (*)(HANDLE, LPVOID, DWORD);
    auto registerHandler = reinterpret_cast<RegisterHandler>(
        GetProcAddress(LoadLibraryW(u"ADVAPI32.DLL"), "RegisterServiceCtrlHandlerExW"));
    auto registerNotification = reinterpret_cast<RegisterNotification>(
        GetProcAddress(LoadLibraryW(u"user32.dll"), "RegisterDeviceNotificationW"));
    if (registerHandler == nullptr || registerNotification == nullptr) {
        Note("lookup failed");
        return;
    }
    // The first service argument is the service's name, under which the handler is registered.
    g_status = registerHandler(argv[0], &Handler, nullptr);
    if (g_status == nullptr) {
        Note("handler failed");
        return;
    }
    Report(SERVICE_START_PENDING, 0);
    // An auto-reset event, initially unset; the wait in WaitForStop consumes the signal.
    g_stop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_IMAGE;
    // With the service handle flag, device events reach Handler as SERVICE_CONTROL_DEVICEEVENT,
    // which is why g_status must exist by now.
    HDEVNOTIFY notification = registerNotification(g_status, &filter, DEVICE_NOTIFY_SERVICE_HANDLE);
    // Done before SERVICE_RUNNING is reported, so a client that waits for that state does not ask
    // for the class too early.
    const DWORD cookie = RegisterCounterClass();
    Report(SERVICE_RUNNING, g_accept);
    Note("running");
    WaitForStop();
    if (cookie != 0) {
        // The class is revoked while the apartment still exists, on the thread that registered it.
        CoRevokeClassObject(cookie);
        CoUninitialize();
    }
    UnregisterDeviceNotification(notification);
    CloseHandle(g_stop);
    // Noted ahead of the final state, since the dispatcher may return and the process end once
    // SERVICE_STOPPED is reported.
    Note("stopped");
    Report(SERVICE_STOPPED, 0);
}

} // namespace

int main(int argc, char** argv) {
    // Options are read in pairs; an unknown pair is skipped, and so is a last option without a
    // value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--report") == 0) {
            g_report = platform::ToHostPath(platform::Utf8ToUtf16(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--accept") == 0) {
            // Base 0 lets the prefix choose the notation: "0xE7" and "231" give the same mask.
            g_accept = static_cast<DWORD>(std::strtoul(argv[i + 1], nullptr, 0));
        } else if (std::strcmp(argv[i], "--com") == 0) {
            g_comClass = platform::Utf8ToUtf16(argv[i + 1]);
        }
    }
    static WCHAR name[] = u"KrnTestService";
    // The null entry ends the table.
    const SERVICE_TABLE_ENTRYW table[] = {{name, &RunService}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(table)) {
        Note("dispatcher failed " + std::to_string(GetLastError()));
        return 1;
    }
    return 0;
}
