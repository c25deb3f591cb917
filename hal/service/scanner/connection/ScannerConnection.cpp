// The connection codes: KRNHAL_CC_OPEN and KRNHAL_CC_CLOSE, and the codes that tie the object to
// a client process.
#include "hal/service/scanner/CKRNHALScanner.h"

#include "hal/service/scanner/IHALScannerParent.h"
#include "hal/service/scanner/IHALServiceModule.h"
#include "hal/service/scanner/connection/CallerIdentity.h"
#include "hal/service/scanner/connection/OpenInProgress.h"
#include "hal/service/scanner/connection/ParkedRequests.h"
#include "hal/service/scanner/connection/ScanInProgress.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/ScanLLDResults.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/utilities/ScopedLock.h"

HRESULT CKRNHALScannerBase::OpenCode() {
    if (!IsBound()) {
        return E_FAIL;
    }
    if (m_pScanInProgress != nullptr && m_pScanInProgress->IsSet()) {
        return KRNHAL_E_BUSY;
    }
    // Another open holds the device further up this thread's stack: nothing that waits here for
    // the device could get it. A caller in another process waits parked until that open has
    // returned; one in this process is told busy.
    if (COpenInProgress::OnThisThread()) {
        if (ParkCurrentCall(ParkedOpen{})) {
            return S_OK; // not sent: the parked answer is
        }
        return KRNHAL_E_BUSY;
    }
    {
        CScopedLock lock(&m_ObjectLock);
        if (m_bLockWaiting) {
            return KRNHAL_E_BUSY;
        }
    }
    return OpenNow();
}

HRESULT CKRNHALScannerBase::OpenNow() {
    if (!IsBound()) {
        return E_FAIL;
    }
    if (m_pScanInProgress != nullptr && m_pScanInProgress->IsSet()) {
        return KRNHAL_E_BUSY;
    }
    // A lock of this object that waits keeps its place and its time-out: it is asked again once
    // this open has returned, on the new connection (or on none, should the open fail), as a lock
    // sent then would be. Until then the device is the open's.
    {
        CScopedLock lock(&m_ObjectLock);
        m_bOpening = true;
    }
    // An earlier connection of this object is let go first, so that no driver connection is left
    // behind holding the device.
    UnlockConnection(u"Attempting to close the scanner: %s");
    CloseConnection();
    KRN_LOG_INFO(*this, u"Attempting to connect to scanner: %s", m_strDevicePath.c_str());
    CComBSTR bstrPath(m_strDevicePath.c_str());
    void* pvDevHandle = nullptr;
    SIZE_T stSize = sizeof(pvDevHandle);
    CComBSTR bstrResult;
    bool bOpened = false;
    {
        COpenInProgress open;
        bOpened = m_LLD.Control(nullptr, LLD_CC_OPEN_SCANNER, bstrPath, nullptr, nullptr, 0, &pvDevHandle,
                                &stSize, bstrResult);
    }
    {
        CScopedLock lock(&m_ObjectLock);
        m_bOpen = bOpened;
        m_pvDevHandle = bOpened ? pvDevHandle : nullptr;
        m_bOpening = false;
    }
    // Opens parked behind this one, and the object's own lock, can go now.
    WakeParked();
    if (bOpened) {
        return S_OK;
    }
    const HRESULT hr = ResultErrorCode(bstrResult) == LLD_IN_USE ? KRNHAL_E_BUSY : E_FAIL;
    KRN_LOG_ERROR(*this, u"Failed connecting to scanner: %s", m_strDevicePath.c_str());
    return hr;
}

HRESULT CKRNHALScannerBase::CloseCode() {
    {
        CScopedLock lock(&m_ObjectLock);
        // The object's lock wait is still in the driver on this connection.
        if (m_bLockWaiting) {
            return KRNHAL_E_BUSY;
        }
    }
    // During a Read of this object the close ends the job and follows the Read's end.
    if (EndWithRead(JobEnd::Close)) {
        return S_OK;
    }
    // A lock of this object that waits is answered as a lock of a closed object is: the driver
    // refuses a lock without a connection, and that is no "in use".
    if (CParkedRequests* pParked = ServiceParkedRequests()) {
        pParked->WithdrawLocks(this, E_FAIL);
    }
    UnlockConnection(u"Attempting to close the scanner: %s");
    return CloseConnection() ? S_OK : E_FAIL;
}

HRESULT CKRNHALScannerBase::ProcessIdCode(BYTE byCode, VARIANT* pvBufIn) {
    auto* pScanner = static_cast<CKRNHALScanner*>(this);
    if (byCode == KRNHAL_CC_ENABLE_BUTTON_THREAD) {
        if (m_pParent != nullptr) {
            m_pParent->UnregisterClient(pScanner);
        }
        return S_OK;
    }
    const bool bRegister = byCode == KRNHAL_CC_DISABLE_BUTTON_THREAD;
    if (pvBufIn->vt != VT_UI4) {
        KRN_LOG_ERROR(*this, bRegister
                                 ? u"KRNHAL_CC_DISABLE_BUTTON_THREAD Failed: incorrect type for Process Id"
                                 : u"KRNHAL_CC_SET_PROCESS_ID Failed: incorrect type for Process Id");
        return E_FAIL;
    }
    // The process is the one at the other end of the caller's connection, whatever it claims.
    const DWORD dwProcessId = CallerProcessId(pvBufIn->ulVal);
    if (bRegister) {
        if (m_pParent != nullptr) {
            m_pParent->RegisterClient(pScanner, dwProcessId);
        }
    } else {
        m_dwOwnerProcessId.store(dwProcessId);
    }
    return S_OK;
}
