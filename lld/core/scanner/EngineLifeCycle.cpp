// The scanner object's life cycle: open under the exclusive-use semaphore, lock for a job, status,
// unlock and close.
#include <cstring>

#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "lld/core/scanner/ScannerPower.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"

namespace {

// Milliseconds, used only while the device values are not yet initialised; later opens do not wait
// at all.
constexpr DWORD kOpenSemaphoreWait = 10000;

} // namespace

CKRNEngineLLD::CKRNEngineLLD(const std::u16string& strDevicePath) : CKRNBaseLLD(strDevicePath) {
    AdoptFeatureName(u"KRN Engine LLD");
    // Every open resets the settings; with the device and the registry unchanged, the result is
    // the last open's (ResetCache.h).
    m_Settings.ServeResetsFromCache(true);
    // Manual reset and initially unset: once RequestCancel sets it, it stays set until
    // TakeCancelRequest, so each later pause of the same Read ends too. An auto-reset event would
    // be used up by the first wait.
    m_hCancelEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CKRNEngineLLD::~CKRNEngineLLD() {
    // Not through the virtual table: a derived part has been destroyed already.
    CKRNEngineLLD::CloseScanner();
    // Closed here and not in CloseEvents, since this event belongs to the object and must survive
    // a close followed by another open.
    if (m_hCancelEvent != nullptr) {
        CloseHandle(m_hCancelEvent);
    }
}

void CKRNEngineLLD::LogError(const WCHAR* pszLine) {
    // The line is passed as an argument, so a percent sign in it is not taken as a format.
    KRN_LOG_ERROR(*this, u"%s", pszLine);
}

void CKRNEngineLLD::SetDeviceTimeout(DWORD dwMilliseconds) {
    KRN_LOG_INFO(*this, u"Timeout set to %d ms", static_cast<int>(dwMilliseconds));
    m_ScannerDevice.SetTimeout(dwMilliseconds);
}

// Works through the addresses so that the members themselves become null. It can therefore run
// after an open that made only one event, or run twice.
void CKRNEngineLLD::CloseEvents() {
    for (HANDLE* phEvent : {&m_hThreadEndEvent, &m_hThreadStartEvent}) {
        if (*phEvent != nullptr) {
            CloseHandle(*phEvent);
            *phEvent = nullptr;
        }
    }
}

// Opens in one of two ways: holding the semaphore, or, when another holder has it and the device
// values are already initialised, without it. After success the semaphore's handle stays open but
// the semaphore is free, and LockScanner takes it again for a job.
LLDError CKRNEngineLLD::OpenScanner() {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"OpenScanner", TraceDetail::WithData, ReturnsInt(&lResult));
    if (m_ulStatus != ScannerState::Closed) {
        LogError(u"OpenScanner failed because scanner is already open");
        lResult = LLD_WRONG_SEQUENCE;
        return lResult;
    }
    lResult = CreateDeviceSemaphore(m_strSemaphorePrefix);
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    const bool bInitialised = GetDeviceValues().bSettingsInitialised;
    // If the device is in use, an initialised open gets LLD_IN_USE at once and goes on with
    // bAcquired false; an uninitialised one waits up to 10 seconds and then fails.
    lResult = ReserveDeviceSemaphore(bInitialised ? 0 : kOpenSemaphoreWait);
    const bool bAcquired = lResult == LLD_SUCCESS;
    // Nothing needs undoing on this return, because a failed reservation leaves no semaphore
    // handle open.
    if (!bAcquired && !(lResult == LLD_IN_USE && bInitialised)) {
        return lResult;
    }
    // Clears a tolerated LLD_IN_USE, as the steps below run only while lResult is success.
    lResult = LLD_SUCCESS;

    m_hThreadEndEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_hThreadEndEvent == nullptr) {
        LogError(u"OpenScanner failed to create m_hThreadEndEvent");
        lResult = LLD_OUT_OF_MEMORY;
    } else {
        m_hThreadStartEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (m_hThreadStartEvent == nullptr) {
            LogError(u"OpenScanner failed to create m_hThreadStartEvent");
            lResult = LLD_OUT_OF_MEMORY;
        }
    }
    m_ScannerDevice.SetUniqueName(m_strDevicePath);
    if (lResult == LLD_SUCCESS) {
        if (!m_ScannerDevice.Open(bAcquired)) {
            LogError(u"OpenScanner failed because m_ScannerDevice.Open() failed");
            lResult = LLD_CANNOT_CONNECT;
        } else if (!m_EngineScanner.SetDevice(&m_ScannerDevice)) {
            LogError(u"OpenScanner failed because m_EngineScanner.SetDevice() failed");
            lResult = LLD_CANNOT_CONNECT;
        }
    }
    if (lResult == LLD_SUCCESS) {
        // The flush sends commands to the device, so it is limited to an open that holds the
        // semaphore.
        if (bAcquired && !bInitialised) {
            SetDeviceTimeout(m_dwDeviceTimeout);
            FlushKeyEvents();
            SetDeviceTimeout(m_dwShortTimeout);
        }
        lResult = GetScannerCfg(bAcquired);
        if (lResult != LLD_SUCCESS) {
            KRN_LOG_ERROR(*this, u"OpenScanner failed because GetScannerCfg() failed with error %d", lResult);
        }
    }
    // Released after success and failure alike, but only if taken here: an extra release would
    // raise the count from 0 to 1 and let a second user in beside the real holder.
    if (bAcquired) {
        ReleaseDeviceSemaphore();
    }
    if (lResult == LLD_SUCCESS) {
        m_ulStatus = ScannerState::Open;
        return lResult;
    }
    // The device may be open although a later step failed. The state is still Closed, so
    // OpenScanner can be called again after this cleanup.
    if (m_ScannerDevice.GetHandle() != INVALID_HANDLE_VALUE) {
        m_ScannerDevice.Close();
    }
    CloseDeviceSemaphore();
    CloseEvents();
    return lResult;
}

// The first 4 bytes at pIn are the wait for the semaphore in milliseconds; 0 fails at once when
// the device is in use. A failed lock leaves the state Open.
LLDError CKRNEngineLLD::LockScanner(void* pIn, SIZE_T stSizeIn) {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"LockScanner", TraceDetail::WithData, ReturnsInt(&lResult));
    if (m_ulStatus != ScannerState::Open) {
        KRN_LOG_ERROR(*this, u"LockScanner failed because m_ulStatus=%d", static_cast<int>(m_ulStatus));
        lResult = LLD_WRONG_SEQUENCE;
        return lResult;
    }
    if (pIn == nullptr || stSizeIn < sizeof(DWORD)) {
        lResult = LLD_INVALID_PARAMETER;
        return lResult;
    }
    DWORD dwTimeout = 0;
    std::memcpy(&dwTimeout, pIn, sizeof(dwTimeout));
    lResult = ReserveDeviceSemaphore(dwTimeout);
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    // The same boundary and state that EndJobForCancel leaves, so a fresh lock looks like an ended
    // job.
    m_dwNextBoundary = kBoundaryJobEnd;
    m_ulStatus = ScannerState::Locked;
    return lResult;
}

LLDError CKRNEngineLLD::UnlockScanner() {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"UnlockScanner", TraceDetail::WithData, ReturnsInt(&lResult));
    if (m_ulStatus < ScannerState::Locked) {
        LogError(u"UnlockScanner failed because is not locked");
        lResult = LLD_WRONG_SEQUENCE;
        return lResult;
    }
    // Must come before the release, since it may send commands that need exclusive use, and before
    // the state change, since it can set the state to Locked. Its result is dropped: a device
    // error does not stop the unlock.
    CancelOperation();
    ReleaseDeviceSemaphore();
    m_ulStatus = ScannerState::Open;
    return lResult;
}

LLDError CKRNEngineLLD::CloseScanner() {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"CloseScanner", TraceDetail::WithData, ReturnsInt(&lResult));
    if (m_ulStatus == ScannerState::Closed) {
        LogError(u"CloseScanner failed because scanner is not open");
        lResult = LLD_WRONG_SEQUENCE;
        return lResult;
    }
    // Unlocking comes first because ending a job needs the device still open and the semaphore
    // still held.
    if (m_ulStatus >= ScannerState::Locked) {
        CKRNEngineLLD::UnlockScanner();
    }
    if (m_ScannerDevice.GetHandle() != INVALID_HANDLE_VALUE) {
        m_ScannerDevice.Close();
    }
    CloseEvents();
    CloseDeviceSemaphore();
    m_ulStatus = ScannerState::Closed;
    return lResult;
}

// Asks the device only in the Locked state; in any other, a running scan included, the stored
// state is returned and nothing is sent. The answer can differ from m_ulStatus, which is not
// changed here.
ULONG CKRNEngineLLD::GetStatus() {
    ULONG ulStatus = static_cast<ULONG>(m_ulStatus);
    CTracedCall trace(*this, u"GetStatus", TraceDetail::WithData,
                      ReturnsDword(reinterpret_cast<const DWORD*>(&ulStatus)));
    if (m_ulStatus != ScannerState::Locked) {
        return ulStatus;
    }
    SetDeviceTimeout(m_dwDeviceTimeout);
    if (m_EngineScanner.TestUnitReady()) {
        ulStatus = static_cast<ULONG>(ScannerState::Locked);
        return ulStatus;
    }
    if (!IsScannerPowerOn(m_strDevicePath)) {
        ulStatus = static_cast<ULONG>(ScannerState::Closed);
        return ulStatus;
    }
    // Powered on but not ready is reported as Open, although the lock is still held.
    ulStatus = static_cast<ULONG>(ScannerState::Open);
    if (m_ScannerDevice.GetHandle() == INVALID_HANDLE_VALUE) {
        // True because a locked scanner holds the semaphore. Reopening serves later calls; this
        // answer remains Open.
        m_ScannerDevice.Open(true);
    }
    return ulStatus;
}
