// CKRNHALQL8872InProc: its creation, its interfaces, and the face methods that hand each call to the
// forwarding core.
#include "hal/inproc/CKRNHALQL8872InProc.h"

#include "platform/core/entry_guard.h"
#include "platform/winapi/guid.h"

// Joins the forwarding core to its COM faces. A client's call enters a face method, which runs the
// core's operation under platform::GuardHresult. The qualified CKRNHALScannerInProc:: name
// switches virtual dispatch off: the raw_ overrides lead to the face methods, so an unqualified
// raw_ call there would recurse without end. When the core calls its own virtual raw_Read or
// raw_Control, the call passes through the override, the face method and its guard before it
// reaches the core's body. The constructor supplies the texts that HALIDList and raw_DLLPath read
// later.
CKRNHALQL8872InProc::CKRNHALQL8872InProc() {
    m_strModelShortName = u"QL8872";
    for (int iDigit = 0; iDigit < kKRNHALInstanceCount; ++iDigit) {
        const auto index = static_cast<std::size_t>(iDigit);
        // The index is also the ID digit that HALIDList writes: entry 3 is listed with ID 3, so
        // the order of kKRNHALServiceClasses is visible to clients.
        m_strServiceIds[index] = platform::FormatGuid(kKRNHALServiceClasses[index]);
    }
    // raw_DLLPath finds the loaded module by this name, so it must match the file name the module
    // is loaded under.
    m_strOwnFileName = u"halinproc.dll";
    m_strPanelFileName = u"cfgpanel.dll";
}

HRESULT CKRNHALQL8872InProc::Create(platform::ServerLocks* pLocks, IUnknown* pOuter, REFIID riid,
                                    void** ppv) {
    return platform::ComObject<CKRNHALQL8872InProc>::CreateInstance(pLocks, pOuter, riid, ppv);
}

void* CKRNHALQL8872InProc::FindInterface(REFIID riid) {
    // Several bases are dual interfaces, so IDispatch has to be settled on one of them, here
    // IKRNHAL. The cast must happen before the pointer becomes void*, because each base sits at
    // its own offset in the object.
    if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IKRNHAL)) {
        return static_cast<IKRNHAL*>(this);
    }
    if (IsEqualIID(riid, IID_IKRNModule)) {
        return static_cast<IKRNModule*>(this);
    }
    if (IsEqualIID(riid, IID_IKRNMemMgr)) {
        return static_cast<IKRNMemMgr*>(this);
    }
    if (IsEqualIID(riid, IID_IKRNUIModule)) {
        return static_cast<IKRNUIModule*>(this);
    }
    return nullptr;
}

// The face methods: no exception leaves a COM method.

HRESULT CKRNHALQL8872InProc::LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
    return platform::GuardHresult(
        [&] { return CKRNHALScannerInProc::raw_LockScanner(lPID, lpStatus, dwTimeout); });
}

HRESULT CKRNHALQL8872InProc::UnlockScanner(LONG* lpStatus) {
    return platform::GuardHresult([&] { return CKRNHALScannerInProc::raw_UnlockScanner(lpStatus); });
}

HRESULT CKRNHALQL8872InProc::Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                     VARIANT* pvBufOut) {
    return platform::GuardHresult(
        [&] { return CKRNHALScannerInProc::raw_Control(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut); });
}

HRESULT CKRNHALQL8872InProc::Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) {
    return platform::GuardHresult(
        [&] { return CKRNHALScannerInProc::raw_Read(strMMRasterName, strMMMetaData, lSessionBoundary); });
}

HRESULT CKRNHALQL8872InProc::DLLPath(BSTR* strDLLPath) {
    return platform::GuardHresult([&] { return CKRNHALScannerInProc::raw_DLLPath(strDLLPath); });
}

HRESULT CKRNHALQL8872InProc::CreateMMFile(BSTR strName, LONG lReqSize) {
    return platform::GuardHresult([&] { return CKRNHALScannerInProc::CreateMMFile(strName, lReqSize); });
}

HRESULT CKRNHALQL8872InProc::ReleaseMMFile(BSTR strName) {
    return platform::GuardHresult([&] { return CKRNHALScannerInProc::ReleaseMMFile(strName); });
}

HRESULT CKRNHALQL8872InProc::Configure(IUnknown*, IUnknown* pPrecursor, LONG, IUnknown* pAbortMonitor,
                                       BSTR strSettings) {
    // The call has three arguments and therefore picks the core's overload; the face has five.
    return platform::GuardHresult(
        [&] { return CKRNHALScannerInProc::Configure(pPrecursor, pAbortMonitor, strSettings); });
}

HRESULT CKRNHALQL8872InProc::Produce(IUnknown* plData) {
    return platform::GuardHresult([&] { return CKRNHALScannerInProc::Produce(plData); });
}

// The core's slots reach the face methods.

IKRNMemMgr* CKRNHALQL8872InProc::GetMemMgr() {
    return static_cast<IKRNMemMgr*>(this);
}

HRESULT CKRNHALQL8872InProc::raw_LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
    return LockScanner(lPID, lpStatus, dwTimeout);
}

HRESULT CKRNHALQL8872InProc::raw_UnlockScanner(LONG* lpStatus) {
    return UnlockScanner(lpStatus);
}

HRESULT CKRNHALQL8872InProc::raw_Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) {
    return Read(strMMRasterName, strMMMetaData, lSessionBoundary);
}

HRESULT CKRNHALQL8872InProc::raw_Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                         VARIANT* pvBufOut) {
    // SendHALControl arrives here too, so an exception in a nested control call ends at the inner
    // guard and SendHALControl still frees its strings.
    return Control(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut);
}

HRESULT CKRNHALQL8872InProc::Configure(IUnknown* pPrecursor, IUnknown* pAbortMonitor, BSTR strSettings) {
    // The null and the 0 fill the two arguments that the face method drops again.
    return Configure(nullptr, pPrecursor, 0, pAbortMonitor, strSettings);
}

HRESULT CKRNHALQL8872InProc::raw_DLLPath(BSTR* strDLLPath) {
    return DLLPath(strDLLPath);
}
