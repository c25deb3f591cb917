// The HAL scanner object: one device connection of scanlld, the bodies of the four IKRNHAL
// methods and the slots of the button thread and the session reactions.
//
// Every HAL COM object drives the scanner through one of these; the service keeps one more of
// its own. The object is reference-counted: it is made with one reference (its owner's) and
// destroyed by the Release that drops the last one, so a call in progress that holds a reference
// keeps it alive whatever the sweep or the COM object's end does meanwhile.
//
// The object lock guards the object's state only; no lock is held across a call into the driver
// or a message-pumping wait. The driver's lock wait pumps window messages, so calls of other
// clients run meanwhile; while this object's own lock wait runs, a further lock, open or close of
// this object answers 170 at once. The driver's open dispatches them too, holding the device: an
// open or lock of any object that comes during it answers 170 at once.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hal/service/scanner/IKRNHALScannerBase.h"
#include "hal/service/scanner/connection/IParkedScanner.h"
#include "hal/service/scanner/connection/LLDBinding.h"
#include "hal/service/scanner/connection/ParkedRequest.h"
#include "hal/service/scanner/transfer/RasterBufferCache.h"
#include "interfaces/RasterMemoryManager.h"
#include "platform/ole32/remote/deferred_answer.h"
#include "platform/win32.h"
#include "support/log/LogClient.h"

class CScanInProgress;
class IHALScannerParent;
struct ButtonThreadControl;
class MSXML6StoreSTL;
struct HALControlCodeRow;

class CKRNHALScannerBase : public IKRNHALScannerBase, public CLogClient, public IParkedScanner {
public:
    // The texts are copied. pScanInProgress is the process-wide flag (the service module's).
    CKRNHALScannerBase(IHALScannerParent* pParent, const std::u16string& strDevicePath,
                       const std::u16string& strLLDName, const std::u16string& strFirmwareUpdater,
                       bool bServiceOwned, CScanInProgress* pScanInProgress);
    CKRNHALScannerBase(const CKRNHALScannerBase&) = delete;
    CKRNHALScannerBase& operator=(const CKRNHALScannerBase&) = delete;

    ULONG AddRef() override;
    // Destroys the object when the last reference goes.
    ULONG Release() override;

    HRESULT raw_LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) override;
    HRESULT raw_UnlockScanner(LONG* lpStatus) override;
    HRESULT raw_Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                        VARIANT* pvBufOut) override;
    HRESULT raw_Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override;
    HRESULT SessionStateChanged(DWORD dwCode) override;
    DWORD ButtonThread() override;
    HRESULT CreateInConsoleSession(REFCLSID rclsid, REFIID riid, void** ppv) override;
    bool IsFirmwareUpdateNeeded() override;
    DWORD GetOwnerProcessId() override;
    IHALScannerParent* GetParent() override;
    bool IsCalibrationNeeded() override;
    void EnableButtonPolling(int iEnable) override;
    void DeviceEvent(DWORD dwEventType, const WCHAR* pszDeviceName, const GUID& classId) override;

    // The parked requests' part (IParkedScanner.h).
    HRESULT LockNow(DWORD dwOwner) override;
    HRESULT OpenNow() override;
    HRESULT ReadNow(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override {
        return raw_Read(strMMRasterName, strMMMetaData, lSessionBoundary);
    }
    // The object's COM object has let it go (its client ended, or the sweep found it dead): its
    // parked requests are dropped and a Read in progress ends as soon as the driver lets it.
    void OwnerGone();

    // Whether scanlld and both its exports were found, and the object has not given the driver
    // up since (after its button thread failed to start).
    bool IsBound() const { return m_LLD.IsBound() && !m_bDriverReleased.load(); }
    bool IsOpen();
    bool IsLocked();
    bool IsButtonPollingEnabled() const { return m_byButtonPollEnable.load() != 0; }
    std::size_t KeptFileMappingCount();
    // The process id of the firmware updater this object started; 0 when none.
    DWORD FirmwareUpdaterProcessId();
    // Whether a button thread was started and not yet stopped.
    bool HasButtonThread();
    // Whether that thread is still running (one that ended by itself is kept until the stop).
    bool IsButtonThreadRunning();

    // The button thread's slots. The start and stop wait plainly unless told to dispatch the
    // calling thread's window messages meanwhile (as the session reactions do).
    virtual bool OpenForEvents();
    virtual void CloseAfterEvents();
    virtual void StartButtonThread(bool bDispatchMessages = false);
    virtual void StopButtonThread(bool bDispatchMessages = false);
    virtual DWORD GetDisableButtons(const WCHAR* pszModelKey);
    virtual bool GetSleepTime(const WCHAR* pszModelKey, DWORD& dwExtended, DWORD& dwMaximum);
    virtual bool IsExtendedSleepDue(const WCHAR* pszEventName, DWORD dwExtendedMinutes,
                                    DWORD dwMaximumMinutes);
    virtual bool WaitNamedEvent(const WCHAR* pszEventName);
    virtual bool SetNamedEvent(const WCHAR* pszEventName);

protected:
    virtual ~CKRNHALScannerBase();

    // The button thread's own connection: OpenScanner into *ppvDevHandle, the open flag taking
    // the outcome; and its end, which clears the flag (false when the driver refused the close).
    bool OpenButtonConnection(void** ppvDevHandle);
    bool CloseButtonConnection(void* pvDevHandle);
    // The open flag as the button thread's loop reads it.
    bool ButtonConnectionOpen();
    // The control of the button thread running this code; empty on any other thread.
    static std::shared_ptr<ButtonThreadControl> ThisButtonThreadControl();
    // The device's friendly name as the parent knows it now.
    std::u16string FriendlyName();
    const CLLDBinding& Driver() const { return m_LLD; }

private:
    // An unlock or close asked for while a Read of this object runs; the stronger one wins.
    enum class JobEnd { None, Unlock, Close };

    // The connection state, read and written under the object lock.
    struct ConnectionState {
        bool bOpen;
        bool bLocked;
        void* pvDevHandle;
    };

    ConnectionState Connection();
    // Answers with the error code of the driver's Result (default 1); 1 without a root element.
    LONG ResultErrorCode(BSTR bstrResult);

    HRESULT DriverCode(const HALControlCodeRow& row, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                       VARIANT* pvBufOut);
    HRESULT OpenCode();
    HRESULT CloseCode();
    HRESULT AllocateRasterBlocks(BSTR strXMLIn, BSTR* strXMLOut);
    HRESULT ReleaseRasterBlocks();
    HRESULT AllocateVBuffer(BSTR strXMLIn);
    HRESULT ReleaseVBuffer(BSTR strXMLIn);
    HRESULT PassThroughCode(BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut);
    HRESULT ProcessIdCode(BYTE byCode, VARIANT* pvBufIn);

    // The unlock of the driver's lock when this object holds it: the flag goes down first, then
    // the scan-in-progress clearing rule, then the driver's UnlockScanner. False when the driver
    // refused (the object counts as unlocked all the same). With a line, the attempt and a
    // failure are logged.
    bool UnlockConnection(const WCHAR* pszLine);
    // The session reactions of the service-owned object.
    void StartFirmwareUpdaterIfNeeded();
    void EndFirmwareUpdater();
    bool FirmwareUpdaterRuns(DWORD dwProcessId);
    std::u16string FirmwareUpdaterCommandLine();
    // The driver's SessionStateChanged on a client object's connection.
    HRESULT ForwardSessionState(DWORD dwCode);
    // Gives the driver up after a failed button-thread start: unloaded at once when the thread
    // has ended, else kept loaded for the thread that was left until the object goes.
    void ReleaseDriver(bool bThreadEnded);
    // Leaves a button thread that did not end in time: it is asked to stop and finishes on its
    // own state, holding its reference to this object; the object forgets it.
    void LeaveButtonThread();
    // The close of the driver connection when one is open; false when the driver refused (the
    // flag and the handle are cleared all the same).
    bool CloseConnection();
    // A Read whose client has gone or whose service is stopping: the driver's job is cancelled and
    // the device unlocked, so that another client can have it at once.
    void EndJobForGoneCaller(HRESULT hrWhy, void* pvDevHandle);
    // UNLOCK and CLOSE during a Read of this object: recorded, the driver asked to end the job
    // early, and carried out when the Read returns; their answers (deferred when the caller is
    // in another process) come then. False when no Read runs (the caller goes on at once).
    bool EndWithRead(JobEnd end);
    // The end of a Read: the unlock or close asked for meanwhile, and their answers.
    void FinishRead();
    // Between chunks: S_OK, or why the Read stops (its caller or the service went, an unlock or
    // close of the object came).
    HRESULT CheckReadGoesOn();
    // The driver's cancel of the job on the connection; reaches a Read that waits in the driver.
    void CancelDriverJob(void* pvDevHandle);
    // Parks the current call (one from another process) with what it asks, as this object's, to
    // be answered later; false when it cannot wait parked (a call of this process, no module).
    bool ParkCurrentCall(std::variant<ParkedLock, ParkedOpen, ParkedRead> what);
    // The parked requests may find the scanner free now.
    static void WakeParked();
    // The lock for dwOwner: at once, parked, or waiting in the driver.
    HRESULT LockScannerFor(DWORD dwOwner, DWORD dwTimeout);
    // The in-process lock: the driver's own wait, which dispatches messages meanwhile.
    HRESULT LockWaitingInDriver(DWORD dwOwner, DWORD dwTimeout);
    // Under the object lock: whether the object is locked already, its lock then taken over by
    // dwOwner.
    bool KeepsLockFor(DWORD dwOwner);

    std::atomic<ULONG> m_lReferences{1};
    IHALScannerParent* m_pParent;
    std::atomic<DWORD> m_dwOwnerProcessId{0};
    bool m_bLocked = false;
    std::atomic<BYTE> m_byButtonPollEnable{1};
    CRITICAL_SECTION m_ObjectLock;
    std::map<std::u16string, HANDLE> m_mapFileMappings;
    CLLDBinding m_LLD;
    bool m_bOpen = false;
    void* m_pvDevHandle = nullptr;
    // A lock wait of this object is in the driver (which pumps messages meanwhile).
    bool m_bLockWaiting = false;
    // The object's own open runs: from letting go of the earlier connection until the driver's
    // open has returned.
    bool m_bOpening = false;
    // A Read of this object is running, and what is to follow it.
    bool m_bReading = false;
    bool m_bOwnerGone = false;
    JobEnd m_JobEnd = JobEnd::None;
    std::vector<std::pair<JobEnd, std::shared_ptr<platform::DeferredAnswer>>> m_JobEndAnswers;
    std::u16string m_strDevicePath;
    std::u16string m_strLLDName;
    std::u16string m_strFirmwareUpdater;
    bool m_bServiceOwned = false;
    DWORD m_dwFirmwareUpdaterProcessId = 0;
    std::unique_ptr<MSXML6StoreSTL> m_pOperationStore;
    std::unique_ptr<MSXML6StoreSTL> m_pResultStore;
    IRasterBlocks* m_pRasterBlocks = nullptr;
    CScanInProgress* m_pScanInProgress;
    // The button thread (ButtonThreadControl.h): its handle and its events and running byte,
    // which the thread shares so that a thread left running keeps them.
    HANDLE m_hButtonThread = nullptr;
    std::shared_ptr<ButtonThreadControl> m_pButtonThread;
    std::atomic<bool> m_bDriverReleased{false};
    // Serialises the service-owned object's reactions (thread start and stop, updater launch),
    // which the service main and the control handler's thread may deliver at once.
    std::recursive_mutex m_ReactionLock;
    // The client buffers of the Reads under the current lock.
    CRasterBufferCache m_RasterBuffers;
};
