// The HAL service's module: the instance identity taken from the executable's name and the
// driver key, the Windows service (service main, control handler, console handler, device
// notifications, the scanner-power event, COM security), the main loop that serves COM calls,
// the tracking of client scanner objects and the fan-out of events to them, and registration.
//
// The program's module class, CKRNHALQL8872ServiceModule, derives from this and adds the object map
// and the registration scripts; the class library's service module is the first half of both.
//
// Scanner objects are reference-counted. The all-scanners list holds no reference; whoever works
// with listed objects takes references under the list lock and calls them after releasing it,
// so no lock of this class is held across a call into the driver or a message-pumping wait, and
// no object is destroyed while a call on it is in progress. The dead-client sweep runs on the
// main-loop thread only; other threads ask for it.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "hal/service/InstanceIdentity.h"
#include "hal/service/scanner/CKRNHALScanner.h"
#include "hal/service/scanner/IHALServiceModule.h"
#include "hal/service/scanner/connection/ParkedRequests.h"
#include "hal/service/scanner/connection/ScanInProgress.h"
#include "interfaces/DeadClientSweep.h"
#include "platform/atl/atl_service_module.h"
#include "platform/kernel32/clock.h"
#include "platform/win32.h"
#include "support/log/LogClient.h"

// The value of NoButtonPoll that switches the service-owned scanner object off.
inline constexpr DWORD kNoButtonPollValue = 0x2B19;
// The accepted controls once the handlers are registered.
inline constexpr DWORD kAcceptedControls = 0xE7;
// The main loop's longest wait for input or the stop event, and the period of its dead-client
// sweep, which runs whatever input comes.
inline constexpr DWORD kMainLoopWaitMs = kDeadClientSweepMs;

class CKRNHALQL8872ServiceModule;

class CKRNHALServiceModuleT : public CAtlServiceModuleT<CKRNHALQL8872ServiceModule, 100>,
                              public IHALServiceModule,
                              public CLogClient {
public:
    CKRNHALServiceModuleT();
    ~CKRNHALServiceModuleT();

    // Start-up and identity.
    int InitInstanceIdentity();
    // The identity of the executable at strPath; the part of InitInstanceIdentity after the path.
    int InitInstanceIdentityFrom(const std::u16string& strPath);
    HRESULT ReadDeviceKeyString(const WCHAR* pszValueName, std::u16string& strOut);
    bool IsOnLine();
    const CInstanceIdentity& Identity() const { return m_Identity; }
    std::u16string GetFriendlyName() override;

    // IHALScannerParent and IHALServiceModule.
    void ReleaseScanner() override {}
    void CleanupDeadClients() override;
    void RegisterClient(CKRNHALScanner* pScanner, DWORD dwProcessId) override;
    void UnregisterClient(CKRNHALScanner* pScanner) override;
    HALScannerIdentity GetScannerIdentity() override;
    void AddScanner(CKRNHALScanner* pScanner) override;
    void RemoveScanner(CKRNHALScanner* pScanner) override;
    CScanInProgress& GetScanInProgress() override { return m_ScanInProgress; }
    CParkedRequests& GetParkedRequests() override { return m_ParkedRequests; }
    bool IsStopping() override { return m_bStopRequested.load(); }

    // Event fan-out.
    void ForwardDeviceEvent(DWORD dwEventType, const std::u16string& strDeviceName, const GUID& classId);
    void NotifyAllLLDs(DWORD dwCode);

    // Service control and main loop.
    void ServiceMain(DWORD dwArgc, LPWSTR* lpszArgv);
    DWORD HandlerEx(DWORD dwOpcode, DWORD dwEventType, LPVOID lpEventData, LPVOID lpContext);
    static DWORD _HandlerEx(DWORD dwOpcode, DWORD dwEventType, LPVOID lpEventData, LPVOID lpContext);
    bool RegisterHandlers();
    HDEVNOTIFY RegisterDeviceNotification(HANDLE hRecipient, LPVOID pFilter, DWORD dwFlags);
    BOOL UnregisterDeviceNotification(HDEVNOTIFY hNotify);
    BOOL ConsoleHandlerRoutine(DWORD dwCtrlType);
    static BOOL _ConsoleHandlerRoutine(DWORD dwCtrlType);
    void CreatePowerEvent();
    HRESULT InitializeSecurity();
    void RunMessageLoop();

    // Registration.
    HRESULT RegisterAppId(bool bService);
    HRESULT RegisterServer(BOOL bRegTypeLib, const CLSID* pCLSID);
    HRESULT UnregisterServer(BOOL bUnRegTypeLib, const CLSID* pCLSID);
    HRESULT SetCLSID();
    bool Install();

    // For the service's own checks and the tests.
    HANDLE PowerEvent() {
        std::lock_guard<std::mutex> lock(m_PowerEventLock);
        return m_hPowerEvent;
    }
    DWORD MainLoopThreadId() const { return m_dwMainLoopThreadId.load(); }
    std::size_t ScannerCount();
    std::size_t ClientCount();
    // The service-owned scanner object with a reference for the caller; empty when there is none.
    CKRNHALScannerRef ServiceScannerRef();

protected:
    // Sets the scanner-power event for an arrival, resets it for a removal of this device.
    void SignalPresence(bool bPresent);
    // The device event of control 11.
    void DeviceControl(DWORD dwEventType, LPVOID lpEventData);
    // Lets every remaining client scanner object go through its COM object, so that each is
    // unlocked and closed (once no call is in progress on it) before the service reports stopped.
    void ReleaseAllClientScanners();
    // Runs the sweep now (on the main-loop thread).
    void SweepDeadClients();
    // Copies of the listed objects with a reference each.
    std::vector<CKRNHALScannerRef> ScannerReferences();

    CInstanceIdentity m_Identity;
    std::mutex m_FriendlyNameLock;
    HANDLE m_hStopEvent = nullptr;
    // Set with the stop event (which the main loop's wait takes), for calls that ask meanwhile.
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<DWORD> m_dwMainLoopThreadId{0};
    std::atomic<bool> m_bSweepRequested{false};
    // The tick count of the last sweep: the main loop sweeps again a period later.
    std::atomic<ULONGLONG> m_ullLastSweep{0};

    HDEVNOTIFY m_hDevNotify = nullptr;
    // Made and closed by the service main, set and reset by the control handler's thread.
    std::mutex m_PowerEventLock;
    HANDLE m_hPowerEvent = nullptr;
    // Set and cleared by the service main; read by the control handler's thread as well.
    std::mutex m_ServiceScannerLock;
    CKRNHALScanner* m_pServiceScanner = nullptr;

    std::vector<CKRNHALScanner*> m_vecScanners;
    CRITICAL_SECTION m_csScanners;
    std::vector<CKRNHALScanner*> m_vecClients;
    std::map<CKRNHALScanner*, DWORD> m_mapClientProcesses;
    CRITICAL_SECTION m_csClients;
    CScanInProgress m_ScanInProgress;
    CParkedRequests m_ParkedRequests{&GetTickCount64};
};
