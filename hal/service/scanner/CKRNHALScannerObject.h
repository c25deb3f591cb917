// The body of the ten HAL COM classes kQZ_CLS_CKRNHALSCANNER_0 to kQZ_CLS_CKRNHALSCANNER_9: one
// body, registered under the class identifier of the service's instance digit. It serves IKRNHAL
// through its scanner object, offers the (silent) connection point of _IKRNHALEvents, and may be
// aggregated.
#pragma once

#include "hal/service/scanner/CHALScannnerT.h"
#include "interfaces/KRNHAL.h"
#include "platform/atl/connection_point.h"
#include "platform/ole32/com_object.h"

class CKRNHALScannerObject : public platform::DispatchWithoutTypeInfo<IKRNHAL>,
                             public IConnectionPointContainer,
                             public platform::ComObjectRoot,
                             public CHALScannnerT<CKRNHALScanner> {
public:
    CKRNHALScannerObject() = default;
    ~CKRNHALScannerObject() override = default;
    // E_FAIL when no scanner object could be made (no service module, or out of memory).
    HRESULT FinalConstruct();

    HRESULT STDMETHODCALLTYPE LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) override;
    HRESULT STDMETHODCALLTYPE UnlockScanner(LONG* lpStatus) override;
    HRESULT STDMETHODCALLTYPE Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                      VARIANT* pvBufOut) override;
    HRESULT STDMETHODCALLTYPE Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override;

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // The creator the class object of the instance's class identifier uses.
    static HRESULT Create(platform::ServerLocks* pLocks, IUnknown* pOuter, REFIID riid, void** ppv);

protected:
    void* FindInterface(REFIID riid) override;

private:
    void CleanupDeadClientsOfModule();

    platform::ConnectionPoint m_events{*this, DIID__IKRNHALEvents};
};

// The ten class names, all of one body.
using kQZ_CLS_CKRNHALSCANNER_0 = CKRNHALScannerObject;
using kQZ_CLS_CKRNHALSCANNER_1 = CKRNHALScannerObject;
using kQZ_CLS_CKRNHALSCANNER_2 = CKRNHALScannerObject;
using kQZ_CLS_CKRNHALSCANNER_3 = CKRNHALScannerObject;
using kQZ_CLS_CKRNHALSCANNER_4 = CKRNHALScannerObject;
using kQZ_CLS_CKRNHALSCANNER_5 = CKRNHALScannerObject;
using kQZ_CLS_CKRNHALSCANNER_6 = CKRNHALScannerObject;
using kQZ_CLS_CKRNHALSCANNER_7 = CKRNHALScannerObject;
using kQZ_CLS_CKRNHALSCANNER_8 = CKRNHALScannerObject;
using kQZ_CLS_CKRNHALSCANNER_9 = CKRNHALScannerObject;
