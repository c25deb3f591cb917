// The Windows service: its main, the control handler with every control and event it accepts,
// the console handler, the device notifications, the scanner-power event and COM security.
#include "hal/service/CKRNHALQL8872ServiceModule.h"

#include <cstddef>
#include <cstring>
#include <cwctype>

#include "hal/service/ServiceSecurity.h"
#include "platform/advapi32/sddl.h"
#include "platform/kernel32/console_control.h"
#include "platform/kernel32/local_memory.h"
#include "platform/ole32/com_security.h"
#include "platform/ole32/local_server.h"
#include "support/log/FuncTrace.h"

namespace {

// In capitals because CreatePowerEvent looks for it in a path that has been through Upper.
constexpr char16_t kImagingSuffix[] = u"#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
// LocalSystem and the Administrators full access, authenticated users SYNCHRONIZE: the processes
// that load scanlld only wait on the event.
constexpr char16_t kPowerEventSddl[] = u"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100000;;;AU)";

// Device paths arrive in differing case, so both sides of a comparison go through here first.
std::u16string Upper(const std::u16string& text) {
    std::u16string upper = text;
    for (char16_t& c : upper) {
        c = static_cast<char16_t>(std::towupper(c));
    }
    return upper;
}

// Null marks an event that HandlerEx neither passes on nor logs.
const char16_t* SessionChangeName(DWORD dwEventType) {
    switch (dwEventType) {
    case WTS_CONSOLE_CONNECT:
        return u"WTS_CONSOLE_CONNECT";
    case WTS_CONSOLE_DISCONNECT:
        return u"WTS_CONSOLE_DISCONNECT";
    case WTS_REMOTE_CONNECT:
        return u"WTS_REMOTE_CONNECT";
    case WTS_REMOTE_DISCONNECT:
        return u"WTS_REMOTE_DISCONNECT";
    case WTS_SESSION_LOGON:
        return u"WTS_SESSION_LOGON";
    case WTS_SESSION_LOGOFF:
        return u"WTS_SESSION_LOGOFF";
    case WTS_SESSION_LOCK:
        return u"WTS_SESSION_LOCK";
    case WTS_SESSION_UNLOCK:
        return u"WTS_SESSION_UNLOCK";
    default:
        return nullptr;
    }
}

// True needs the key, the value, the DWORD type, the full four bytes and the expected number
// together. Anything else, a missing key included, gives false, and ServiceMain then creates the
// service's own scanner object.
bool ReadsNoButtonPoll() {
    HKEY hKey = nullptr;
    // KEY_WOW64_64KEY selects the 64-bit registry view, so a 32-bit build reads the same key as a
    // 64-bit one.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\morvaleen\\KRN", 0, KEY_READ | KEY_WOW64_64KEY,
                      &hKey) != ERROR_SUCCESS) {
        return false;
    }
    DWORD dwValue = 0;
    DWORD dwType = 0;
    DWORD cbData = sizeof dwValue;
    const LONG lResult =
        RegQueryValueExW(hKey, u"NoButtonPoll", nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbData);
    RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS && dwType == REG_DWORD && cbData == sizeof dwValue &&
           dwValue == kNoButtonPollValue;
}

} // namespace

// Brings the service up in the order handlers, COM, power event and scanner object, stays in Run
// while the service works, and then takes everything down. Each early return has to undo what was
// set up before it and report SERVICE_STOPPED itself, since the teardown after Run is not reached.
void CKRNHALServiceModuleT::ServiceMain(DWORD dwArgc, LPWSTR* lpszArgv) {
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::ServiceMain", TraceDetail::Always, ReturnsNothing(),
                      u"DWORD dwArgc = %d, LPWSTR* lpszArgv = 0x%08X", static_cast<int>(dwArgc),
                      static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(lpszArgv)));
    if (!RegisterHandlers()) {
        // Without a handler nobody could stop the service: it reports stopped at once, when it can.
        SetServiceExitCode(ERROR_SERVICE_SPECIFIC_ERROR);
        SetServiceStatus(SERVICE_STOPPED);
        return;
    }
    SetServiceExitCode(0);
    SetServiceStatus(SERVICE_START_PENDING);

    bool bComInitialized = false;
    const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(hrCom)) {
        // RPC_E_CHANGED_MODE means the thread already has another apartment model. That is
        // accepted when Mscoree.dll, the .NET runtime's loader, is in the process. The failed call
        // added no reference, so bComInitialized stays false and CoUninitialize is skipped at the
        // end.
        bComInitialized = true;
    } else if (!(hrCom == RPC_E_CHANGED_MODE && GetModuleHandleW(u"Mscoree.dll") != nullptr)) {
        // RegisterHandlers has already succeeded here, so its device registration must be taken
        // back before leaving.
        UnregisterDeviceNotification(m_hDevNotify);
        m_hDevNotify = nullptr;
        SetServiceExitCode(static_cast<DWORD>(hrCom));
        SetServiceStatus(SERVICE_STOPPED);
        return;
    }
    m_bDelayShutdown = false;
    const bool bNoButtonPoll = ReadsNoButtonPoll();
    // Must come before SignalPresence, which does nothing while there is no event handle. A
    // scanner that is already connected sends no arrival, so its presence is signalled by hand
    // below.
    CreatePowerEvent();
    const bool bOnLine = IsOnLine();
    if (bOnLine) {
        SignalPresence(true);
    }
    if (!bNoButtonPoll) {
        // The object is built before the lock is taken, and only the finished pointer is published
        // under it. A failed allocation gives null, which the uses below test for; the service
        // then runs without its own scanner object.
        auto* pScanner =
            new (std::nothrow) CKRNHALScanner(this, m_Identity.strDevicePath, m_Identity.strLLDName,
                                              m_Identity.strFirmwareUpdater, true, &m_ScanInProgress);
        {
            std::lock_guard<std::mutex> lock(m_ServiceScannerLock);
            m_pServiceScanner = pScanner;
        }
        if (bOnLine && pScanner != nullptr) {
            pScanner->SessionStateChanged(0x8000);
        }
    }

    SetServiceExitCode(static_cast<DWORD>(Run(0)));

    // Every client object is unlocked and closed before the service reports stopped: the clients'
    // connections end (their objects are released here, on the main thread), and any scanner
    // object still listed is let go through its COM object.
    platform::StopLocalServer();
    ReleaseAllClientScanners();
    // Has to follow the release of the client objects, since COM objects must not outlive the
    // apartment they belong to.
    if (bComInitialized) {
        CoUninitialize();
    }
    if (m_hDevNotify != nullptr) {
        UnregisterDeviceNotification(m_hDevNotify);
        m_hDevNotify = nullptr;
    }
    // The pointer is taken out under the lock but used after it: whoever takes the lock next finds
    // null, and neither SessionStateChanged nor Release runs with the lock held.
    CKRNHALScanner* pScanner = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_ServiceScannerLock);
        pScanner = m_pServiceScanner;
        m_pServiceScanner = nullptr;
    }
    if (pScanner != nullptr) {
        pScanner->SessionStateChanged(0);
        pScanner->Release();
    }
    {
        // A device event may still be in SignalPresence on the control handler's thread. The lock
        // makes it finish first, and the null handle turns later calls into no-ops.
        std::lock_guard<std::mutex> lock(m_PowerEventLock);
        if (m_hPowerEvent != nullptr) {
            CloseHandle(m_hPowerEvent);
            m_hPowerEvent = nullptr;
        }
    }
    // Reported last, because Windows may end the process once its service has stopped.
    SetServiceStatus(SERVICE_STOPPED);
}

// The order matters: the device registration needs the status handle that the first step returns.
// False can also come after that handle was obtained, which is why ServiceMain still tries to
// report the stop.
bool CKRNHALServiceModuleT::RegisterHandlers() {
    bool bResult = false;
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::RegisterHandlers", TraceDetail::Always,
                      ReturnsBool(&bResult));
    m_hDevNotify = nullptr;
    SetControlsAccepted(kAcceptedControls);
    using PFN_REGISTER_HANDLER = SERVICE_STATUS_HANDLE (*)(LPCWSTR, LPHANDLER_FUNCTION_EX, LPVOID);
    // Looked up at run time, so a missing export ends in a null pointer and a log entry instead of
    // keeping the program from loading.
    HMODULE hAdvapi = LoadLibraryW(u"ADVAPI32.DLL");
    auto pfnRegister = hAdvapi == nullptr ? nullptr
                                          : reinterpret_cast<PFN_REGISTER_HANDLER>(
                                                GetProcAddress(hAdvapi, "RegisterServiceCtrlHandlerExW"));
    // No context is passed along; _HandlerEx finds the module through Instance().
    m_hServiceStatus = pfnRegister == nullptr ? nullptr : pfnRegister(m_szServiceName, &_HandlerEx, nullptr);
    if (m_hServiceStatus == nullptr) {
        LogEvent(u"HandlerEx is not installed");
        return bResult;
    }
    if (!SetConsoleCtrlHandler(&_ConsoleHandlerRoutine, TRUE)) {
        LogEvent(u"ConsoleCtrlHandler is not installed");
        return bResult;
    }
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    // The structure's size with a one-character name: three DWORDs (12), the GUID (16) and one
    // WCHAR (2) make 30, padded to 32.
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_IMAGE;
    // With DEVICE_NOTIFY_SERVICE_HANDLE the events need no window: they reach HandlerEx as
    // SERVICE_CONTROL_DEVICEEVENT.
    m_hDevNotify = RegisterDeviceNotification(m_hServiceStatus, &filter, DEVICE_NOTIFY_SERVICE_HANDLE);
    if (m_hDevNotify == nullptr) {
        LogEvent(u"DeviceNotificationHandler is not installed");
        return bResult;
    }
    bResult = true;
    return bResult;
}

// Null stands for a failed lookup as well as for a refused registration; the caller treats both
// alike.
HDEVNOTIFY CKRNHALServiceModuleT::RegisterDeviceNotification(HANDLE hRecipient, LPVOID pFilter,
                                                             DWORD dwFlags) {
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::RegisterDeviceNotification");
    using PFN_REGISTER = HDEVNOTIFY (*)(HANDLE, LPVOID, DWORD);
    HMODULE hUser = LoadLibraryW(u"user32.dll");
    auto pfn = hUser == nullptr
                   ? nullptr
                   : reinterpret_cast<PFN_REGISTER>(GetProcAddress(hUser, "RegisterDeviceNotificationW"));
    return pfn == nullptr ? nullptr : pfn(hRecipient, pFilter, dwFlags);
}

BOOL CKRNHALServiceModuleT::UnregisterDeviceNotification(HDEVNOTIFY hNotify) {
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::UnregisterDeviceNotification");
    using PFN_UNREGISTER = BOOL (*)(HDEVNOTIFY);
    HMODULE hUser = LoadLibraryW(u"user32.dll");
    auto pfn = hUser == nullptr
                   ? nullptr
                   : reinterpret_cast<PFN_UNREGISTER>(GetProcAddress(hUser, "UnregisterDeviceNotification"));
    return pfn == nullptr ? FALSE : pfn(hNotify);
}

// Windows calls a plain function pointer, so this static member passes the control on to the one
// module object. Without an object the control is answered as not implemented.
DWORD CKRNHALServiceModuleT::_HandlerEx(DWORD dwOpcode, DWORD dwEventType, LPVOID lpEventData,
                                        LPVOID lpContext) {
    CKRNHALQL8872ServiceModule* pModule = CKRNHALQL8872ServiceModule::Instance();
    return pModule == nullptr ? ERROR_CALL_NOT_IMPLEMENTED
                              : pModule->HandlerEx(dwOpcode, dwEventType, lpEventData, lpContext);
}

// FALSE, also given when there is no module object, hands the event to the next console handler.
BOOL CKRNHALServiceModuleT::_ConsoleHandlerRoutine(DWORD dwCtrlType) {
    CKRNHALQL8872ServiceModule* pModule = CKRNHALQL8872ServiceModule::Instance();
    return pModule == nullptr ? FALSE : pModule->ConsoleHandlerRoutine(dwCtrlType);
}

// Windows calls this on the control dispatcher's thread while ServiceMain's thread does the work.
// For that reason the stop goes across through a posted message, a flag and an event, and the
// power event has its own lock.
DWORD CKRNHALServiceModuleT::HandlerEx(DWORD dwOpcode, DWORD dwEventType, LPVOID lpEventData,
                                       LPVOID lpContext) {
    DWORD dwResult = NO_ERROR;
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::HandlerEx", TraceDetail::Always,
                      ReturnsDword(&dwResult),
                      u"DWORD dwOpcode = 0x%08X,  DWORD dwEventType = 0x%08X, LPVOID lpEventData = 0x%08X, "
                      u"LPVOID lpContext = 0x%08X",
                      dwOpcode, dwEventType, static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(lpEventData)),
                      static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(lpContext)));
    switch (dwOpcode) {
    case SERVICE_CONTROL_STOP:
        // The drivers hear of the stop first, while their objects still exist. WM_QUIT ends the
        // loop when it next takes messages, and the stop event ends its wait. The loop sets its
        // thread id to zero when it ends, and then there is no thread to post to. The flag is set
        // before the event, so a thread woken by the event already sees it.
        NotifyAllLLDs(0);
        SetServiceStatus(SERVICE_STOP_PENDING);
        if (const DWORD dwThread = m_dwMainLoopThreadId.load(); dwThread != 0) {
            PostThreadMessageW(dwThread, WM_QUIT, 0, 0);
        }
        m_bStopRequested = true;
        SetEvent(m_hStopEvent);
        break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
        break;
    case SERVICE_CONTROL_INTERROGATE:
        ReportStatus();
        break;
    case SERVICE_CONTROL_SHUTDOWN:
        // Here the event alone ends the main loop: it is the first handle of the loop's wait, and
        // that result breaks out.
        m_bStopRequested = true;
        SetEvent(m_hStopEvent);
        break;
    case SERVICE_CONTROL_PARAMCHANGE:
    case SERVICE_CONTROL_NETBINDADD:
    case SERVICE_CONTROL_NETBINDREMOVE:
    case SERVICE_CONTROL_NETBINDENABLE:
    case SERVICE_CONTROL_NETBINDDISABLE:
        dwResult = ERROR_CALL_NOT_IMPLEMENTED;
        break;
    case SERVICE_CONTROL_DEVICEEVENT:
        DeviceControl(dwEventType, lpEventData);
        break;
    case SERVICE_CONTROL_POWEREVENT:
        // The offset keeps power events apart from the session events, which are sent unshifted:
        // PBT_APMSUSPEND and WTS_REMOTE_DISCONNECT are both 4, but the suspend goes out as 0x4004.
        if (dwEventType == PBT_APMSUSPEND || dwEventType == PBT_APMRESUMECRITICAL ||
            dwEventType == PBT_APMRESUMEAUTOMATIC) {
            NotifyAllLLDs(0x4000 + dwEventType);
        }
        break;
    case SERVICE_CONTROL_SESSIONCHANGE: {
        const char16_t* pszName = SessionChangeName(dwEventType);
        if (pszName == nullptr) {
            break;
        }
        // Remote connects and disconnects are logged but not passed to the drivers.
        if (dwEventType != WTS_REMOTE_CONNECT && dwEventType != WTS_REMOTE_DISCONNECT) {
            NotifyAllLLDs(dwEventType);
        }
        LogEvent(pszName);
        break;
    }
    default:
        LogEvent(u"Bad service request");
        dwResult = ERROR_CALL_NOT_IMPLEMENTED;
        break;
    }
    return dwResult;
}

// Takes the device name out of the record, forwards the event whatever the device, and goes on to
// the power event and the drivers only when the name is this instance's own. A record of another
// type or class leaves the name empty, which never counts as ours.
void CKRNHALServiceModuleT::DeviceControl(DWORD dwEventType, LPVOID lpEventData) {
    std::u16string strName;
    const auto* pHeader = static_cast<const DEV_BROADCAST_HDR*>(lpEventData);
    if (pHeader != nullptr && pHeader->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
        const auto* pInterface = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(lpEventData);
        // The name starts 28 bytes into the record, so a dbcc_size of 32 leaves room for (32 - 28)
        // / 2 = 2 characters. The size test before the subtraction keeps it from wrapping below
        // zero.
        const std::size_t cbHead = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
        if (IsEqualGUID(pInterface->dbcc_classguid, GUID_DEVINTERFACE_IMAGE) &&
            pInterface->dbcc_size > cbHead) {
            // The name ends at its terminator or at the end of the record, whichever comes first.
            const std::size_t nMax = (pInterface->dbcc_size - cbHead) / sizeof(WCHAR);
            std::size_t nLength = 0;
            while (nLength < nMax && pInterface->dbcc_name[nLength] != 0) {
                ++nLength;
            }
            strName.assign(pInterface->dbcc_name, nLength);
        }
    }
    bool bOurs = false;
    if (!strName.empty()) {
        const bool bUsb =
            strName.find(u"USB") != std::u16string::npos || strName.find(u"usb") != std::u16string::npos;
        // A USB name is compared with the device path first. One that differs, like a name without
        // USB in it, still gets its chance against the device instance ID.
        if (bUsb && Upper(strName) == Upper(m_Identity.strDevicePath)) {
            bOurs = true;
        } else {
            bOurs = !m_Identity.strDeviceInstanceID.empty() &&
                    Upper(strName) == Upper(m_Identity.strDeviceInstanceID);
        }
    }
    // Comes before the ownership test, so events of other devices are forwarded too, as are those
    // with an empty name.
    ForwardDeviceEvent(dwEventType, strName, m_Identity.clsid);
    if (!bOurs) {
        return;
    }
    if (dwEventType != DBT_DEVICEARRIVAL && dwEventType != DBT_DEVICEQUERYREMOVEFAILED &&
        dwEventType != DBT_DEVICEREMOVECOMPLETE) {
        return;
    }
    SignalPresence(dwEventType == DBT_DEVICEARRIVAL);
    NotifyAllLLDs(dwEventType);
}

// The event is manual-reset: once set, it releases every waiting process and stays set until it is
// reset here. Calls come from ServiceMain and from the control handler, hence the lock.
void CKRNHALServiceModuleT::SignalPresence(bool bPresent) {
    std::lock_guard<std::mutex> lock(m_PowerEventLock);
    if (m_hPowerEvent == nullptr) {
        return;
    }
    if (bPresent) {
        SetEvent(m_hPowerEvent);
    } else {
        ResetEvent(m_hPowerEvent);
    }
}

// TRUE marks the logoff as handled, so the default handler, which would end the process, does not
// run when a user logs off. Other events get FALSE and go on to it.
BOOL CKRNHALServiceModuleT::ConsoleHandlerRoutine(DWORD dwCtrlType) {
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::ConsoleHandlerRoutine", TraceDetail::Always,
                      ReturnsNothing(), u"DWORD dwCtrlType = 0x%08X", dwCtrlType);
    LogEvent(u"ConsoleHandlerRoutine dwCtrlType:%08X", dwCtrlType);
    if (dwCtrlType == CTRL_LOGOFF_EVENT) {
        LogEvent(u"CTRL_LOGOFF_EVENT");
        return TRUE;
    }
    return FALSE;
}

void CKRNHALServiceModuleT::CreatePowerEvent() {
    const std::u16string strPath = Upper(m_Identity.strDevicePath);
    const std::size_t nVid = strPath.find(u"VID_");
    const std::size_t nSuffix = strPath.find(kImagingSuffix);
    if (nVid == std::u16string::npos || nSuffix == std::u16string::npos || nSuffix < nVid) {
        return;
    }
    std::u16string strName = u"Global\\KRN_" + strPath.substr(nVid, nSuffix - nVid) + u"_ON";
    for (char16_t& c : strName) {
        if (c == u'&') {
            c = u'_';
        }
    }
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPowerEventSddl, SDDL_REVISION_1, &pDescriptor,
                                                              nullptr)) {
        return;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), pDescriptor, FALSE};
    // Manual-reset and not signalled at first. If the name exists already, this opens that event,
    // whose state and permissions stay as they were.
    HANDLE hEvent = CreateEventW(&attributes, TRUE, FALSE, strName.c_str());
    // The conversion allocated the descriptor with LocalAlloc, and the event no longer needs it
    // once created.
    LocalFree(pDescriptor);
    std::lock_guard<std::mutex> lock(m_PowerEventLock);
    // A handle from an earlier call is closed before it is replaced. A failed creation stores
    // null, which SignalPresence tests for.
    if (m_hPowerEvent != nullptr) {
        CloseHandle(m_hPowerEvent);
    }
    m_hPowerEvent = hEvent;
}

// The activation right that RegisterAppId grants is absent here, because this descriptor governs
// calls into the running process, while launching and activation are checked against
// LaunchPermission. COM accepts this setting once per process. The -1 leaves the choice of
// authentication services to COM.
HRESULT CKRNHALServiceModuleT::InitializeSecurity() {
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::InitializeSecurity");
    std::vector<BYTE> descriptor;
    if (BuildTokenDescriptor(COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL, true, &descriptor) == S_OK) {
        CoInitializeSecurity(descriptor.data(), -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT,
                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    }
    return S_OK;
}
