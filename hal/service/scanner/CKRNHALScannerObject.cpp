// CKRNHALScannerObject: its construction, the dead clients of the module cleaned up, and the IKRNHAL calls
// handed to its scanner object or answered without one.
#include "hal/service/scanner/CKRNHALScannerObject.h"

#include "platform/ole32/interface_id.h"

namespace {

// The status output is 0 on every path, also without a scanner object.
HRESULT WithoutScanner(LONG* lpStatus) {
    // A null lpStatus is accepted: the status is skipped and the answer is still E_UNEXPECTED.
    if (lpStatus != nullptr) {
        *lpStatus = 0;
    }
    return E_UNEXPECTED;
}

} // namespace

HRESULT CKRNHALScannerObject::FinalConstruct() {
    return CHALScannnerT<CKRNHALScanner>::FinalConstruct() ? S_OK : E_FAIL;
}

// Asks the module directly, so the sweep needs no scanner object; without a module it does
// nothing.
void CKRNHALScannerObject::CleanupDeadClientsOfModule() {
    if (IHALServiceModule* pModule = Module(); pModule != nullptr) {
        pModule->CleanupDeadClients();
    }
}

HRESULT CKRNHALScannerObject::LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
    // The sweep comes first, before this call can spend up to dwTimeout waiting in the scanner
    // object.
    CleanupDeadClientsOfModule();
    // The local reference lasts until the call below has returned.
    CKRNHALScannerRef scanner = AcquireScanner();
    if (!scanner) {
        return WithoutScanner(lpStatus);
    }
    return scanner->raw_LockScanner(lPID, lpStatus, dwTimeout);
}

HRESULT CKRNHALScannerObject::UnlockScanner(LONG* lpStatus) {
    CKRNHALScannerRef scanner = AcquireScanner();
    if (!scanner) {
        return WithoutScanner(lpStatus);
    }
    return scanner->raw_UnlockScanner(lpStatus);
}

HRESULT CKRNHALScannerObject::Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                      VARIANT* pvBufOut) {
    // Of the control codes only the open sweeps dead clients; the others go straight to the
    // scanner object.
    if (lCC == KRNHAL_CC_OPEN) {
        CleanupDeadClientsOfModule();
    }
    CKRNHALScannerRef scanner = AcquireScanner();
    if (!scanner) {
        // Unlike the lock calls, this path leaves strXMLOut and pvBufOut as the caller passed
        // them.
        return E_UNEXPECTED;
    }
    return scanner->raw_Control(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut);
}

HRESULT CKRNHALScannerObject::Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) {
    CKRNHALScannerRef scanner = AcquireScanner();
    if (!scanner) {
        return E_UNEXPECTED;
    }
    return scanner->raw_Read(strMMRasterName, strMMMetaData, lSessionBoundary);
}

HRESULT CKRNHALScannerObject::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    // The output is cleared although the call fails, so a caller never picks up a stray pointer.
    if (ppEnum != nullptr) {
        *ppEnum = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CKRNHALScannerObject::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    // m_events is the only connection point on offer, so just its event interface can be found.
    return platform::FindConnectionPointIn({&m_events}, riid, ppCP);
}

HRESULT CKRNHALScannerObject::Create(platform::ServerLocks* pLocks, IUnknown* pOuter, REFIID riid,
                                     void** ppv) {
    return platform::ComObject<CKRNHALScannerObject>::CreateInstance(pLocks, pOuter, riid, ppv);
}

void* CKRNHALScannerObject::FindInterface(REFIID riid) {
    // IKRNHAL derives from IDispatch, so one pointer serves both identifiers. The casts matter
    // because the result is a void pointer: each base has its own address within the object, and a
    // plain this would give the wrong table of methods for IConnectionPointContainer.
    if (IsEqualIID(riid, IID_IKRNHAL) || IsEqualIID(riid, IID_IDispatch)) {
        return static_cast<IKRNHAL*>(this);
    }
    if (IsEqualIID(riid, IID_IConnectionPointContainer)) {
        return static_cast<IConnectionPointContainer*>(this);
    }
    return nullptr;
}
