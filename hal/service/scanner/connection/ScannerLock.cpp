// Exclusive use of the scanner: the driver's lock of the device through this object's connection.
#include "hal/service/scanner/CKRNHALScanner.h"

#include "hal/service/scanner/IHALServiceModule.h"
#include "hal/service/scanner/connection/CallerIdentity.h"
#include "hal/service/scanner/connection/OpenInProgress.h"
#include "hal/service/scanner/connection/ParkedRequests.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/ScanLLDResults.h"
#include "platform/kernel32/clock.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/utilities/ScopedLock.h"

HRESULT CKRNHALScannerBase::raw_LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
    HRESULT hr = E_FAIL;
    CTracedCall trace(*this, u"CKRNHALScannerBase::raw_LockScanner");
    if (trace && IsTracingData(*this)) {
        trace->SetReturnHResult(&hr, u"LONG lPID = 0x%08X, LONG* lpStatus = 0x%08X, DWORD dwTimeout = %d",
                                static_cast<unsigned>(lPID), TracePointer(lpStatus),
                                static_cast<int>(dwTimeout));
        trace->AddOutParams(u"*lpStatus = 0x%08X", lpStatus, TraceParamInt, nullptr);
    }
    if (lPID == 0 || lpStatus == nullptr) {
        hr = E_INVALIDARG;
        return hr;
    }
    *lpStatus = 0;
    const DWORD dwOwner = CallerProcessId(static_cast<DWORD>(lPID));
    hr = LockScannerFor(dwOwner, dwTimeout);
    KRN_LOG_INFO(*this, u"LockScanner Exit. lpStatus = [0x%08X]", static_cast<unsigned>(*lpStatus));
    return hr;
}

HRESULT CKRNHALScannerBase::LockScannerFor(DWORD dwOwner, DWORD dwTimeout) {
    {
        CScopedLock lock(&m_ObjectLock);
        if (!IsBound()) {
            return E_FAIL;
        }
        if (KeepsLockFor(dwOwner)) {
            return S_OK;
        }
    }
    // A caller in this process waits in the driver, dispatching messages meanwhile.
    CParkedRequests* pParked = ServiceParkedRequests();
    if (pParked == nullptr || !platform::CurrentCallCanBeDeferred()) {
        return LockWaitingInDriver(dwOwner, dwTimeout);
    }
    CParkedRequests& parked = *pParked;
    {
        CScopedLock lock(&m_ObjectLock);
        // A lock of this object already waits or asks the driver (a second thread of its client).
        if (m_bLockWaiting || parked.HasWaiting(this)) {
            return KRNHAL_E_BUSY;
        }
    }
    // Those who wait already come first, and an open further up this thread's stack holds the
    // device until it returns; a caller that does not wait only asks.
    const bool bOthersFirst = parked.HasWaitingLock() || COpenInProgress::OnThisThread();
    if (dwTimeout == 0 || !bOthersFirst) {
        const HRESULT hr = LockNow(dwOwner);
        if (hr != KRNHAL_E_BUSY || dwTimeout == 0) {
            return hr;
        }
    }
    // The caller waits parked: its answer comes when the scanner is free or its time-out has
    // passed, and meanwhile the other clients are served.
    ParkCurrentCall(ParkedLock{dwOwner, dwTimeout});
    return S_OK; // not sent: the parked answer is
}

bool CKRNHALScannerBase::KeepsLockFor(DWORD dwOwner) {
    if (!m_bLocked) {
        return false;
    }
    m_dwOwnerProcessId.store(dwOwner);
    return true;
}

HRESULT CKRNHALScannerBase::LockNow(DWORD dwOwner) {
    void* pvDevHandle = nullptr;
    {
        CScopedLock lock(&m_ObjectLock);
        if (!IsBound()) {
            return E_FAIL;
        }
        if (KeepsLockFor(dwOwner)) {
            return S_OK;
        }
        // The object's own open holds the device until it returns, as the driver's open holds it
        // while it opens: the lock is asked again after it.
        if (m_bLockWaiting || m_bOpening) {
            return KRNHAL_E_BUSY;
        }
        // Even a lock without a wait may dispatch messages in the driver.
        m_bLockWaiting = true;
        pvDevHandle = m_pvDevHandle;
    }
    DWORD dwNoWait = 0;
    CComBSTR bstrResult;
    const bool bLocked = m_LLD.Control(pvDevHandle, LLD_CC_LOCK_SCANNER, nullptr, nullptr, &dwNoWait,
                                       sizeof(dwNoWait), nullptr, nullptr, bstrResult);
    {
        CScopedLock lock(&m_ObjectLock);
        m_bLockWaiting = false;
        if (bLocked) {
            m_bLocked = true;
            m_dwOwnerProcessId.store(dwOwner);
            return S_OK;
        }
    }
    return ResultErrorCode(bstrResult) == LLD_IN_USE ? KRNHAL_E_BUSY : E_FAIL;
}

HRESULT CKRNHALScannerBase::LockWaitingInDriver(DWORD dwOwner, DWORD dwTimeout) {
    void* pvDevHandle = nullptr;
    {
        CScopedLock lock(&m_ObjectLock);
        if (KeepsLockFor(dwOwner)) {
            return S_OK;
        }
        // A lock of this object is already waiting further up this thread's stack, or an open
        // further up holds the device until this call returns.
        if (m_bLockWaiting || COpenInProgress::OnThisThread()) {
            return KRNHAL_E_BUSY;
        }
        m_bLockWaiting = true;
        pvDevHandle = m_pvDevHandle;
    }
    // The driver waits for the device while dispatching this thread's messages: other calls, among
    // them the unlock that frees the device, run meanwhile.
    CComBSTR bstrResult;
    const bool bLocked = m_LLD.Control(pvDevHandle, LLD_CC_LOCK_SCANNER, nullptr, nullptr, &dwTimeout,
                                       sizeof(dwTimeout), nullptr, nullptr, bstrResult);
    {
        CScopedLock lock(&m_ObjectLock);
        m_bLockWaiting = false;
        m_bLocked = bLocked;
        if (bLocked) {
            m_dwOwnerProcessId.store(dwOwner);
        }
    }
    if (bLocked) {
        return S_OK;
    }
    return ResultErrorCode(bstrResult) == LLD_IN_USE ? KRNHAL_E_BUSY : E_FAIL;
}

HRESULT CKRNHALScannerBase::raw_UnlockScanner(LONG* lpStatus) {
    HRESULT hr = E_FAIL;
    CTracedCall trace(*this, u"CKRNHALScannerBase::raw_UnlockScanner");
    if (trace && IsTracingData(*this)) {
        trace->SetReturnHResult(&hr, u"LONG* lpStatus = 0x%08X", TracePointer(lpStatus));
        trace->AddOutParams(u"hr = 0x%08X", &hr, TraceParamInt, nullptr);
    }
    if (lpStatus == nullptr) {
        hr = E_INVALIDARG;
        return hr;
    }
    *lpStatus = 0;
    if (!IsBound()) {
        hr = E_FAIL;
        return hr;
    }
    // During a Read of this object the unlock ends the job and follows the Read's end.
    if (EndWithRead(JobEnd::Unlock)) {
        hr = S_OK;
        return hr;
    }
    // A lock of this object that waits was for the lock that goes now.
    if (CParkedRequests* pParked = ServiceParkedRequests()) {
        pParked->WithdrawLocks(this, KRNHAL_E_BUSY);
    }
    hr = UnlockConnection(nullptr) ? S_OK : E_FAIL;
    return hr;
}
