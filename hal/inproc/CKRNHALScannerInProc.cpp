// The forwarding of IKRNHAL: lock, unlock, read and the routing of the control codes.
#include "hal/inproc/CKRNHALScannerInProc.h"

#include "interfaces/ScanLLD.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"

namespace {

// Standard codes the service serves: all below KRNHAL_CC_SET_PROCESS_ID but the two answered here.
constexpr std::uint8_t kFirstClientCode = 1;
// The bounds are inclusive and are tested after the two codes answered here: 34 is still
// forwarded, 35 gets E_NOTIMPL.
constexpr std::uint8_t kLastClientCode = 34;

} // namespace

CKRNHALScannerInProc::CKRNHALScannerInProc() : CLogClient(u"CKRNHALScannerInProc Interface") {
    CTracedCall trace(*this, u"ctor<halinproc>");
    InitializeCriticalSection(&m_Lock);
}

CKRNHALScannerInProc::~CKRNHALScannerInProc() {
    KRN_LOG_INFO(*this, u"~ctor(halinproc)");
    // The service object is let go without a close or unlock: its end tells the service.
    if (IKRNHAL* pService = m_pService.exchange(nullptr); pService != nullptr) {
        // Gives back the reference that CreateService obtained from CoCreateInstance; the exchange
        // has already emptied the member.
        pService->Release();
    }
    DeleteCriticalSection(&m_Lock);
}

IKRNMemMgr* CKRNHALScannerInProc::GetMemMgr() {
    return nullptr;
}

// Hands hr back unchanged, so a call can be wrapped in place. Success codes other than S_OK are
// not logged either. The line must have exactly one place for an unsigned value.
HRESULT CKRNHALScannerInProc::ServiceResult(HRESULT hr, const WCHAR* pszLine) {
    if (FAILED(hr)) {
        KRN_LOG_ERROR(*this, pszLine, static_cast<unsigned>(hr));
    }
    return hr;
}

HRESULT CKRNHALScannerInProc::raw_LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
    KRN_LOG_INFO(*this, u"LockScanner Entered");
    KRN_LOG_DATA_INFO(*this, u"LockScanner Params: PID = 0x%08X, DWORD dwTimeout = %d",
                      static_cast<unsigned>(lPID), static_cast<int>(dwTimeout));
    if (lPID == 0 || lpStatus == nullptr) {
        return E_INVALIDARG;
    }
    // This stays the answer when KRNHAL_CC_OPEN has not made a service object; the locked flag is
    // then not raised.
    HRESULT hr = E_NOTIMPL;
    if (IKRNHAL* pService = m_pService.load(); pService != nullptr) {
        // The lock is held across the service call, so an unlock on another thread cannot enter
        // its own section until this call has returned.
        EnterCriticalSection(&m_Lock);
        *lpStatus = 0;
        // The flag stays up whatever the service answers: the service keeps its own lock.
        m_bLocked = true;
        hr = ServiceResult(
            pService->LockScanner(lPID, lpStatus, dwTimeout),
            u"CKRNHALScannerInProc::raw_LockScanner HAL Service threw exception 0x%08X on LockScanner");
        LeaveCriticalSection(&m_Lock);
    }
    KRN_LOG_INFO(*this, u"LockScanner Exit. [0x%08X]", static_cast<unsigned>(*lpStatus));
    return hr;
}

HRESULT CKRNHALScannerInProc::raw_UnlockScanner(LONG* lpStatus) {
    KRN_LOG_INFO(*this, u"UnlockScanner Entered");
    if (lpStatus == nullptr) {
        return E_INVALIDARG;
    }
    KRN_LOG_INFO(*this, u"UnlockScanner Exit. [0x%08X]", static_cast<unsigned>(*lpStatus));
    // The flag records that a lock was sent to the service, not that it was granted. With no such
    // call before, the answer is E_FAIL and the service is not asked.
    if (!m_bLocked) {
        return E_FAIL;
    }
    EnterCriticalSection(&m_Lock);
    // Lowered before the service answers and not raised again on failure, so a second unlock in a
    // row ends at the check above.
    m_bLocked = false;
    *lpStatus = 0;
    HRESULT hr = E_UNEXPECTED;
    if (IKRNHAL* pService = m_pService.load(); pService != nullptr) {
        hr = ServiceResult(pService->UnlockScanner(lpStatus),
                           u"CKRNHALScannerInProc::raw_UnlockScanner HAL Service threw exception 0x%08X on "
                           u"UnlockScanner");
    }
    LeaveCriticalSection(&m_Lock);
    return hr;
}

HRESULT CKRNHALScannerInProc::raw_Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) {
    // Declared before the trace, which keeps its address: locals are destroyed in reverse order,
    // so hr outlives the trace. For the same reason each exit stores its result in hr before
    // returning.
    HRESULT hr = S_OK;
    CTracedCall trace(*this, u"raw_Read", TraceDetail::WithData, ReturnsHResult(&hr),
                      u"strMMRasterName = %s, strMMMetaData = %s, lSessionBoundary = 0x%08X", strMMRasterName,
                      strMMMetaData, static_cast<unsigned>(lSessionBoundary));
    // Checked before the boundary, so an unlocked read with a bad boundary reports
    // KRNHAL_E_NOT_LOCKED.
    if (!m_bLocked) {
        hr = KRNHAL_E_NOT_LOCKED;
        return hr;
    }
    // Both limits are themselves valid values.
    if (lSessionBoundary < kBoundaryInsideSide || lSessionBoundary > kBoundaryJobEnd) {
        hr = KRNHAL_E_BAD_SESSION_LEVEL;
        return hr;
    }
    IKRNHAL* pService = m_pService.load();
    if (pService == nullptr) {
        hr = E_UNEXPECTED;
        return hr;
    }
    hr = ServiceResult(pService->Read(strMMRasterName, strMMMetaData, lSessionBoundary),
                       u"CKRNHALScannerInProc::raw_Read HAL Service threw exception 0x%08X on Read");
    return hr;
}

HRESULT CKRNHALScannerInProc::raw_Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                          VARIANT* pvBufOut) {
    HRESULT hr = E_NOTIMPL;
    CTracedCall trace(*this, u"raw_Control", TraceDetail::WithData, ReturnsHResult(&hr),
                      u"lCC = 0x%08X, strXMLIn = \"%s\", strXMLOut = 0x%08X, pvBufIn = 0x%08X, "
                      u"pvBufOut = 0x%08X",
                      static_cast<unsigned>(lCC), strXMLIn, TracePointer(strXMLOut), TracePointer(pvBufIn),
                      TracePointer(pvBufOut));
    // strXMLIn is left out of this check on purpose of its callers' needs: Produce sends its
    // cancel code with no text at all.
    if (strXMLOut == nullptr || pvBufIn == nullptr || pvBufOut == nullptr) {
        KRN_LOG_ERROR(*this, u"NULL argument error");
        hr = E_FAIL;
        return hr;
    }
    IKRNHAL* pService = m_pService.load();
    // Does not test pService itself, so each use has to stand behind a null test.
    const auto forward = [&] {
        return ServiceResult(
            pService->Control(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut),
            u"CKRNHALScannerInProc::raw_Control HAL Service threw exception 0x%08X on Control");
    };
    if (!IsStandardControlCode(lCC)) {
        // Among the non-standard codes, one with this bit set is refused even when a service is
        // open. Without the bit it is forwarded, or gets E_FAIL when no service is open; a
        // standard client code in that situation gets E_NOTIMPL instead.
        const bool bReserved = (static_cast<std::uint32_t>(lCC) & 0x40000000u) != 0;
        if (bReserved) {
            hr = E_NOTIMPL;
        } else if (pService != nullptr) {
            hr = forward();
        } else {
            KRN_LOG_ERROR(*this, u"No HAL Service opened");
            hr = E_FAIL;
        }
        return hr;
    }
    const KRNHALControlCode code = SplitControlCode(lCC);
    KRN_LOG_DATA_INFO(*this, u"STANDARD CONTROL CODE: CC = 0x%02X, Flags = 0x%02X, Value = 0x%04X",
                      static_cast<unsigned>(code.code), static_cast<unsigned>(code.flags),
                      static_cast<unsigned>(code.value));
    // Needs no service object, so a client can ask for the list first and choose the identity it
    // then opens.
    if (code.code == KRNHAL_CC_GET_SCANNERS) {
        hr = HALIDList(strXMLOut);
    } else if (code.code == KRNHAL_CC_OPEN) {
        // The one route that creates the service object. OpenService loads m_pService again
        // itself, because the pointer read above may still be null. A repeated open keeps the
        // existing object and only forwards the code.
        hr = OpenService(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut);
    } else if (code.code >= kFirstClientCode && code.code <= kLastClientCode) {
        hr = pService != nullptr ? forward() : E_NOTIMPL;
    } else {
        hr = E_NOTIMPL;
    }
    return hr;
}

HRESULT CKRNHALScannerInProc::SendHALControl(LONG lControlCode, const WCHAR* pszXMLIn) {
    HRESULT hr = S_OK;
    BSTR strXMLOut = nullptr;
    CTracedCall trace(*this, u"SendHALControl");
    if (trace && IsTracingData(*this)) {
        trace->SetReturnHResult(
            &hr,
            u"lControlCode = [0x%08X], strXMLIn=%s, pstrXMLOut=[0x%08X], pvBufIn=[0x%08X], "
            u"pvBufOut=[0x%08X]",
            static_cast<unsigned>(lControlCode), TextOrNull(pszXMLIn), TracePointer(&strXMLOut), 0u, 0u);
        trace->AddOutParams(u"*pstrXMLOut=[0x%08X]", &strXMLOut, TraceParamDword, nullptr);
    }
    // A null text stays a null BSTR; only a text that was given but could not be copied counts as
    // out of memory.
    BSTR strXMLIn = pszXMLIn != nullptr ? SysAllocString(pszXMLIn) : nullptr;
    if (pszXMLIn != nullptr && strXMLIn == nullptr) {
        hr = E_OUTOFMEMORY;
        return hr;
    }
    VARIANT vIn;
    VARIANT vOut;
    VariantInit(&vIn);
    VariantInit(&vOut);
    // raw_Control refuses null VARIANT pointers, so two empty ones are passed. The call is virtual
    // and takes the route of the most derived class.
    hr = raw_Control(lControlCode, strXMLIn, &strXMLOut, &vIn, &vOut);
    if (strXMLOut != nullptr) {
        KRN_LOG_WARN(*this, u"SendHALControl losing orphaned XML output: %s", strXMLOut);
        SysFreeString(strXMLOut);
        strXMLOut = nullptr;
    }
    VariantClear(&vIn);
    VariantClear(&vOut);
    // SysFreeString accepts null, so the case without text needs no branch.
    SysFreeString(strXMLIn);
    return hr;
}
