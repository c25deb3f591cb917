// The COM class of the coclass KRNHALQL8872InProc: the forwarding core behind four dual faces,
// IKRNHAL (with a fifth entry that names the panel's module), IKRNModule, IKRNMemMgr and
// IKRNUIModule. Every face method calls the core's operation of the same role, and the core's
// own virtual operations lead back to the face methods. Threading model Both.
#pragma once

#include "hal/inproc/CKRNHALScannerInProc.h"
#include "platform/ole32/com_object.h"
#include "platform/ole32/server_locks.h"

// IKRNHAL as this class serves it: the four methods and, after them, an entry that answers like
// IKRNUIModule::DLLPath.
struct IKRNHALInProcFace : public IKRNHAL {
    virtual HRESULT STDMETHODCALLTYPE DLLPath(BSTR* strDLLPath) = 0;
};

class CKRNHALQL8872InProc : public platform::DispatchWithoutTypeInfo<IKRNHALInProcFace>,
                            public platform::DispatchWithoutTypeInfo<IKRNMemMgr>,
                            public platform::DispatchWithoutTypeInfo<IKRNUIModule>,
                            public platform::DispatchWithoutTypeInfo<IKRNModule>,
                            public CKRNHALScannerInProc,
                            public platform::ComObjectRoot {
public:
    CKRNHALQL8872InProc();

    // A plain or an aggregated instance, for the module's class factory.
    static HRESULT Create(platform::ServerLocks* pLocks, IUnknown* pOuter, REFIID riid, void** ppv);

    // IKRNHAL (IKRNModule::Control is the same method).
    HRESULT STDMETHODCALLTYPE LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) override;
    HRESULT STDMETHODCALLTYPE UnlockScanner(LONG* lpStatus) override;
    HRESULT STDMETHODCALLTYPE Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                      VARIANT* pvBufOut) override;
    HRESULT STDMETHODCALLTYPE Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override;
    // IKRNUIModule, and the fifth IKRNHAL entry.
    HRESULT STDMETHODCALLTYPE DLLPath(BSTR* strDLLPath) override;
    // IKRNMemMgr
    HRESULT STDMETHODCALLTYPE CreateMMFile(BSTR strName, LONG lReqSize) override;
    HRESULT STDMETHODCALLTYPE ReleaseMMFile(BSTR strName) override;
    // IKRNModule: the first and third arguments are the pipeline host's and not read here.
    HRESULT STDMETHODCALLTYPE Configure(IUnknown* pHost, IUnknown* pPrecursor, LONG lReserved,
                                        IUnknown* pAbortMonitor, BSTR strSettings) override;
    HRESULT STDMETHODCALLTYPE Produce(IUnknown* plData) override;

    // The core's operations, led to the face methods.
    IKRNMemMgr* GetMemMgr() override;
    HRESULT raw_LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) override;
    HRESULT raw_UnlockScanner(LONG* lpStatus) override;
    HRESULT raw_Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override;
    HRESULT raw_Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                        VARIANT* pvBufOut) override;
    HRESULT Configure(IUnknown* pPrecursor, IUnknown* pAbortMonitor, BSTR strSettings) override;
    HRESULT raw_DLLPath(BSTR* strDLLPath) override;

protected:
    void* FindInterface(REFIID riid) override;
};
