// Exclusive use of the scanner: the driver's lock of the device through this object's connection.
#include "hal/service/scanner/CKRNHALScannerBase.h"

#include "hal/service/scanner/connection/CallerIdentity.h"
#include "hal/service/scanner/connection/OpenInProgress.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/ScanLLDResults.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/utilities/ScopedLock.h"

HRESULT CKRNHALScannerBase::raw_LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
    HRESULT hr = E_FAIL;
    CFuncTraceHolder trace(BeginFuncTrace(*this, u"CKRNHALScannerBase::raw_LockScanner"));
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
    bool bCallDriver = false;
    void* pvDevHandle = nullptr;
    {
        CScopedLock lock(&m_ObjectLock);
        if (!IsBound()) {
            hr = E_FAIL;
        } else if (m_bLocked) {
            m_dwOwnerProcessId.store(dwOwner);
            hr = S_OK;
        } else if (m_bLockWaiting) {
            // A lock of this object is already waiting further up this thread's stack.
            hr = KRNHAL_E_BUSY;
        } else if (COpenInProgress::OnThisThread()) {
            // An open further up this thread's stack holds the device until this call returns.
            hr = KRNHAL_E_BUSY;
        } else {
            m_bLockWaiting = true;
            pvDevHandle = m_pvDevHandle;
            bCallDriver = true;
        }
    }
    if (bCallDriver) {
        // The driver waits for the device while dispatching this thread's messages: other
        // clients' calls, among them the unlock that frees the device, run meanwhile.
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
            hr = S_OK;
        } else {
            hr = ResultErrorCode(bstrResult) == LLD_IN_USE ? KRNHAL_E_BUSY : E_FAIL;
        }
    }
    KRN_LOG_INFO(*this, u"LockScanner Exit. lpStatus = [0x%08X]", static_cast<unsigned>(*lpStatus));
    return hr;
}

HRESULT CKRNHALScannerBase::raw_UnlockScanner(LONG* lpStatus) {
    HRESULT hr = E_FAIL;
    CFuncTraceHolder trace(BeginFuncTrace(*this, u"CKRNHALScannerBase::raw_UnlockScanner"));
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
    hr = UnlockConnection(nullptr) ? S_OK : E_FAIL;
    return hr;
}
