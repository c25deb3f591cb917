// The class library's service module, as much of it as a service program uses: the service name
// and status, the choice between running as a Windows service (when the program's AppID names a
// LocalService) and as a plain local server, the service-main thunk, the status reports, event-log
// lines, the uninstall of the service and the reading of the registration switches.
//
// T (the program's module, derived from this) supplies what is its own:
//     const WCHAR* GetAppIdText()                     the AppID in braces
//     HRESULT RegisterAppId(bool bService)
//     HRESULT RegisterServer(BOOL bRegTypeLib, const CLSID* pCLSID)
//     HRESULT UnregisterServer(BOOL bUnRegTypeLib, const CLSID* pCLSID)
//     HRESULT UpdateRegistryAppId(BOOL bRegister)
//     void ServiceMain(DWORD dwArgc, LPWSTR* lpszArgv)
//     HRESULT InitializeSecurity()
//     HRESULT RegisterClassObjects(), void RevokeClassObjects()
//     void RunMessageLoop()
//     static T* Instance()                            the process's module, null outside its life
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/advapi32/event_log.h"
#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/service_dispatcher.h"
#include "platform/advapi32/service_manager.h"
#include "platform/atl/atl_exe_module.h"
#include "platform/atl/command_line_switches.h"
#include "platform/atl/registrar.h"
#include "platform/kernel32/clock.h"
#include "platform/text/format.h"
#include "platform/text/unicode.h"
#include "platform/user32/message_box.h"

template <class T, UINT nServiceNameID> class CAtlServiceModuleT : public CAtlExeModuleT<T> {
public:
    // pszServiceName: the text of string resource nServiceNameID.
    explicit CAtlServiceModuleT(const WCHAR* pszServiceName) {
        CopyServiceName(pszServiceName);
        m_status =
            SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, SERVICE_ACCEPT_STOP, 0, 0, 0, 0};
    }

    // At most 255 characters and the terminator.
    void CopyServiceName(const WCHAR* pszName) {
        std::size_t i = 0;
        for (; pszName != nullptr && pszName[i] != 0 && i + 1 < kServiceNameSize; ++i) {
            m_szServiceName[i] = pszName[i];
        }
        m_szServiceName[i] = 0;
    }

    // The service main's thread and the control handler's both report.
    void SetServiceStatus(DWORD dwState) {
        std::lock_guard<std::mutex> lock(m_statusLock);
        m_status.dwCurrentState = dwState;
        ::SetServiceStatus(m_hServiceStatus, &m_status);
    }
    void SetServiceExitCode(DWORD dwExitCode) {
        std::lock_guard<std::mutex> lock(m_statusLock);
        m_status.dwWin32ExitCode = dwExitCode;
    }
    void SetControlsAccepted(DWORD dwControls) {
        std::lock_guard<std::mutex> lock(m_statusLock);
        m_status.dwControlsAccepted = dwControls;
    }
    // The status as it stands, again.
    void ReportStatus() {
        std::lock_guard<std::mutex> lock(m_statusLock);
        ::SetServiceStatus(m_hServiceStatus, &m_status);
    }

    // At most 255 characters: to standard output when not running as a service, and as an
    // information entry of the event log with the service name as source.
    void LogEvent(const WCHAR* pszFormat, ...) {
        std::va_list args;
        va_start(args, pszFormat);
        std::u16string strText = platform::FormatWideV(pszFormat, args);
        va_end(args);
        if (strText.size() > 255) {
            strText.resize(255);
        }
        if (!m_bService) {
            std::printf("%s\n", platform::Utf16ToUtf8(strText).c_str());
            std::fflush(stdout);
        }
        HANDLE hEventSource = RegisterEventSourceW(nullptr, m_szServiceName);
        if (hEventSource != nullptr) {
            LPCWSTR strings[1] = {strText.c_str()};
            ReportEventW(hEventSource, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
            DeregisterEventSource(hEventSource);
        }
    }

    bool IsInstalled() {
        SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (hSCM == nullptr) {
            return false;
        }
        SC_HANDLE hService = OpenServiceW(hSCM, m_szServiceName, SERVICE_QUERY_CONFIG);
        const bool bInstalled = hService != nullptr;
        if (hService != nullptr) {
            CloseServiceHandle(hService);
        }
        CloseServiceHandle(hSCM);
        return bInstalled;
    }

    // Stops and deletes the Windows service of this name; true also when there is none.
    bool Uninstall() {
        if (!IsInstalled()) {
            return true;
        }
        SC_HANDLE hSCM = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (hSCM == nullptr) {
            MessageBoxW(nullptr, u"Could not open Service Manager", m_szServiceName, MB_OK);
            return false;
        }
        SC_HANDLE hService = OpenServiceW(hSCM, m_szServiceName, SERVICE_STOP | DELETE);
        if (hService == nullptr) {
            CloseServiceHandle(hSCM);
            MessageBoxW(nullptr, u"Could not open service", m_szServiceName, MB_OK);
            return false;
        }
        SERVICE_STATUS status{};
        if (!ControlService(hService, SERVICE_CONTROL_STOP, &status)) {
            const DWORD dwError = GetLastError();
            const bool bStopping =
                dwError == ERROR_SERVICE_CANNOT_ACCEPT_CTRL && status.dwCurrentState == SERVICE_STOP_PENDING;
            if (dwError != ERROR_SERVICE_NOT_ACTIVE && !bStopping) {
                MessageBoxW(nullptr, u"Could not stop service", m_szServiceName, MB_OK);
            }
        }
        const BOOL bDeleted = DeleteService(hService);
        CloseServiceHandle(hService);
        CloseServiceHandle(hSCM);
        if (!bDeleted) {
            MessageBoxW(nullptr, u"Could not delete service", m_szServiceName, MB_OK);
            return false;
        }
        return true;
    }

    // Uninstalls the service, deletes LocalService and runs the AppID script in unregister mode.
    HRESULT UnregisterAppId() {
        if (!Uninstall()) {
            return E_FAIL;
        }
        HKEY hKeyAppId = nullptr;
        LONG lResult = RegOpenKeyExW(HKEY_CLASSES_ROOT, u"AppID", 0, KEY_WRITE, &hKeyAppId);
        if (lResult != ERROR_SUCCESS) {
            return HRESULT_FROM_WIN32(static_cast<DWORD>(lResult));
        }
        HKEY hKey = nullptr;
        lResult = RegOpenKeyExW(hKeyAppId, static_cast<T*>(this)->GetAppIdText(), 0, KEY_WRITE, &hKey);
        RegCloseKey(hKeyAppId);
        if (lResult != ERROR_SUCCESS) {
            return HRESULT_FROM_WIN32(static_cast<DWORD>(lResult));
        }
        RegDeleteValueW(hKey, u"LocalService");
        RegCloseKey(hKey);
        return static_cast<T*>(this)->UpdateRegistryAppId(FALSE);
    }

    // The registration switches: true when one was handled, with its result in *phr.
    bool ParseCommandLine(const WCHAR* pszCommandLine, HRESULT* phr) {
        T* pT = static_cast<T*>(this);
        *phr = S_OK;
        const platform::RegistrationRequest request = platform::RegistrationRequestOf(pszCommandLine);
        if (request.bPerUser) {
            AtlSetPerUserRegistration(true);
        }
        switch (request.which) {
        case platform::RegistrationSwitch::Unregister:
            *phr = pT->UnregisterServer(TRUE, nullptr);
            if (SUCCEEDED(*phr)) {
                *phr = UnregisterAppId();
            }
            return true;
        case platform::RegistrationSwitch::Register:
        case platform::RegistrationSwitch::Service:
            *phr = pT->RegisterAppId(request.which == platform::RegistrationSwitch::Service);
            if (SUCCEEDED(*phr)) {
                *phr = pT->RegisterServer(TRUE, nullptr);
            }
            return true;
        case platform::RegistrationSwitch::None:
            break;
        }
        return false;
    }

    // As a service when the AppID names a LocalService, else as a plain local server; the
    // process's exit code.
    int Start(int nShowCmd) {
        T* pT = static_cast<T*>(this);
        HKEY hKeyAppId = nullptr;
        LONG lResult = RegOpenKeyExW(HKEY_CLASSES_ROOT, u"AppID", 0, KEY_READ, &hKeyAppId);
        if (lResult != ERROR_SUCCESS) {
            return static_cast<int>(lResult);
        }
        HKEY hKey = nullptr;
        lResult = RegOpenKeyExW(hKeyAppId, pT->GetAppIdText(), 0, KEY_READ, &hKey);
        RegCloseKey(hKeyAppId);
        if (lResult != ERROR_SUCCESS) {
            return static_cast<int>(lResult);
        }
        m_bService = ReadsString(hKey, u"LocalService");
        RegCloseKey(hKey);
        if (m_bService) {
            const SERVICE_TABLE_ENTRYW table[] = {{m_szServiceName, &CAtlServiceModuleT::_ServiceMain},
                                                  {nullptr, nullptr}};
            if (!StartServiceCtrlDispatcherW(table)) {
                SetServiceExitCode(GetLastError());
            }
            std::lock_guard<std::mutex> lock(m_statusLock);
            return static_cast<int>(m_status.dwWin32ExitCode);
        }
        return static_cast<int>(RunLocalServer(nShowCmd));
    }

    // The service's run: class objects, "Service started", running, the message loop.
    HRESULT Run(int /*nShowCmd*/) {
        T* pT = static_cast<T*>(this);
        m_dwThreadID = GetCurrentThreadId();
        pT->InitializeSecurity();
        const HRESULT hr = pT->RegisterClassObjects();
        if (FAILED(hr)) {
            return hr;
        }
        LogEvent(u"Service started");
        SetServiceStatus(SERVICE_RUNNING);
        pT->RunMessageLoop();
        pT->RevokeClassObjects();
        return S_OK;
    }

    static void _ServiceMain(DWORD dwArgc, LPWSTR* lpszArgv) {
        if (T* pModule = T::Instance()) {
            pModule->ServiceMain(dwArgc, lpszArgv);
        }
    }

    static constexpr std::size_t kServiceNameSize = 256;
    WCHAR m_szServiceName[kServiceNameSize] = {};
    SERVICE_STATUS_HANDLE m_hServiceStatus = nullptr;
    SERVICE_STATUS m_status{};
    bool m_bService = false;
    DWORD m_dwThreadID = 0;

private:
    std::mutex m_statusLock;

    static bool ReadsString(HKEY hKey, const WCHAR* pszName) {
        BYTE buffer[520] = {};
        DWORD dwType = 0;
        DWORD cbData = sizeof buffer;
        if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, buffer, &cbData) != ERROR_SUCCESS) {
            return false;
        }
        if (dwType != REG_SZ && dwType != REG_EXPAND_SZ) {
            return false;
        }
        if (cbData < sizeof(WCHAR) || cbData % sizeof(WCHAR) != 0) {
            return false;
        }
        WCHAR last = 0;
        std::memcpy(&last, buffer + cbData - sizeof(WCHAR), sizeof last);
        return last == 0;
    }

    HRESULT RunLocalServer(int /*nShowCmd*/) {
        T* pT = static_cast<T*>(this);
        HRESULT hr = pT->RegisterClassObjects();
        if (FAILED(hr)) {
            return hr;
        }
        if (this->m_bDelayShutdown) {
            this->StartMonitor();
        }
        pT->RunMessageLoop();
        this->StopMonitor();
        pT->RevokeClassObjects();
        Sleep(1000);
        return hr;
    }
};
