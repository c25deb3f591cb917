// The session state codes reaching a scanner object: a client object hands them to the driver on
// its open connection; the service-owned object starts and ends the firmware updater and its
// button thread.
#include "hal/service/scanner/CKRNHALScannerBase.h"

#include "interfaces/ScanLLDControlCodes.h"
#include "platform/atl/ccombstr.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/utilities/ScopedLock.h"

namespace {

constexpr DWORD kServiceStop = 0;
constexpr DWORD kConsoleConnect = 1;
constexpr DWORD kSuspend = 0x4004;
constexpr DWORD kDeviceArrival = 0x8000;
constexpr DWORD kDeviceRemoved = 0x8004;
// The answer of a client object whose driver call failed.
constexpr HRESULT kDriverCallFailed = 12;

} // namespace

HRESULT CKRNHALScannerBase::SessionStateChanged(DWORD dwCode) {
    HRESULT hr = S_OK;
    CTracedCall trace(*this, u"CKRNHALScannerBase::SessionStateChanged", TraceDetail::WithData,
                      ReturnsHResult(&hr), u"dwEventType = 0x%X", static_cast<unsigned>(dwCode));
    if (!m_bServiceOwned) {
        hr = ForwardSessionState(dwCode);
        return hr;
    }
    std::lock_guard<std::recursive_mutex> guard(m_ReactionLock);
    if (dwCode == kDeviceArrival || dwCode == kConsoleConnect) {
        StartFirmwareUpdaterIfNeeded();
    }
    if (dwCode == kDeviceRemoved || dwCode == kServiceStop) {
        EndFirmwareUpdater();
    }
    if (dwCode == kDeviceArrival) {
        // The thread already runs: nothing more to do.
        if (m_hButtonThread != nullptr) {
            return hr;
        }
        StartButtonThread(true);
    }
    if (dwCode == kServiceStop || dwCode == kSuspend || dwCode == kDeviceRemoved) {
        StopButtonThread(true);
    }
    return hr;
}

HRESULT CKRNHALScannerBase::ForwardSessionState(DWORD dwCode) {
    if (!IsBound()) {
        return S_OK;
    }
    void* pvDevHandle = nullptr;
    {
        CScopedLock lock(&m_ObjectLock);
        if (m_pvDevHandle == nullptr) {
            return S_OK;
        }
        pvDevHandle = m_pvDevHandle;
    }
    // As every driver call, made outside the object lock (see the class); the driver refuses a
    // connection that a close ended meanwhile.
    CComBSTR bstrResult;
    if (m_LLD.Control(pvDevHandle, LLD_CC_SESSION_STATE_CHANGED, nullptr, nullptr, &dwCode, sizeof(dwCode),
                      nullptr, nullptr, bstrResult)) {
        return S_OK;
    }
    KRN_LOG_ERROR(*this, u"ccSessionStateChanged Failed: \"%s\"", TextOrNull(bstrResult));
    return kDriverCallFailed;
}
