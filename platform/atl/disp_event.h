// IDispEventSimpleImpl: a dispatch event sink that is a base of the class that handles the events,
// in the manner of the class library's helper. The class lists its handlers in a sink map:
//
//     class CSink : public platform::IDispEventSimpleImpl<1, CSink, &DIID__IEvents> {
//     public:
//         HRESULT STDMETHODCALLTYPE OnChanged();
//         static std::span<const platform::DispEventEntry<CSink>> SinkMap() {
//             static const platform::DispEventEntry<CSink> entries[] = {
//                 {1, &DIID__IEvents, 1, &CSink::OnChanged}};
//             return entries;
//         }
//     };
//
// The handlers take no arguments and answer a 32-bit result, which Invoke returns to the source as
// VT_I4. A dispatch identifier without a handler is accepted and ignored (S_OK), as a sink does not
// fail its source for events it does not handle; arguments sent to a handler that takes none give
// DISP_E_BADPARAMCOUNT. The sink's references are not counted: it lives as long as its owner, which
// must unadvise before it goes.
#pragma once

#include <span>

#include "platform/ole32/connection_point_interfaces.h"
#include "platform/ole32/guid_strings.h"
#include "platform/oleaut32/dispatch.h"

namespace platform {

template <class T> struct DispEventEntry {
    UINT nControlID;
    const IID* piid;
    DISPID dispid;
    HRESULT (STDMETHODCALLTYPE T::*handler)();
};

// The advise cookie of a sink that is not advised.
inline constexpr DWORD kDispEventNotAdvised = 0xFEFEFEFE;

template <UINT nID, class T, const IID* pdiid>
class IDispEventSimpleImpl : public DispatchWithoutTypeInfo<IDispatch> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, *pdiid)) {
            *ppvObject = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams,
                                     VARIANT* pVarResult, EXCEPINFO*, UINT*) override {
        const DispEventEntry<T>* entry = Find(dispIdMember);
        if (entry == nullptr) {
            return S_OK;
        }
        if (pDispParams != nullptr && (pDispParams->cArgs != 0 || pDispParams->cNamedArgs != 0)) {
            return DISP_E_BADPARAMCOUNT;
        }
        const HRESULT answer = (static_cast<T*>(this)->*(entry->handler))();
        if (pVarResult != nullptr) {
            VariantInit(pVarResult);
            pVarResult->vt = VT_I4;
            pVarResult->lVal = answer;
        }
        return S_OK;
    }

    // Connects the sink to the event source pUnk; the cookie is kept for DispEventUnadvise.
    HRESULT DispEventAdvise(IUnknown* pUnk, const IID* piid = pdiid) {
        DWORD cookie = 0;
        const HRESULT hr = AtlAdvise(pUnk, static_cast<IDispatch*>(this), *piid, &cookie);
        if (SUCCEEDED(hr)) {
            m_dwEventCookie = cookie;
        }
        return hr;
    }
    HRESULT DispEventUnadvise(IUnknown* pUnk, const IID* piid = pdiid) {
        const HRESULT hr = AtlUnadvise(pUnk, *piid, m_dwEventCookie);
        m_dwEventCookie = kDispEventNotAdvised;
        return hr;
    }

    DWORD m_dwEventCookie = kDispEventNotAdvised;

private:
    const DispEventEntry<T>* Find(DISPID dispid) const {
        for (const DispEventEntry<T>& entry : T::SinkMap()) {
            if (entry.nControlID == nID && entry.dispid == dispid && entry.piid != nullptr &&
                IsEqualIID(*entry.piid, *pdiid) && entry.handler != nullptr) {
                return &entry;
            }
        }
        return nullptr;
    }
};

} // namespace platform
