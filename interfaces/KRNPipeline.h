// The imaging pipeline's faces of a scanner module (KRNModule.tlb, KRNMemMgr.tlb,
// KRNUIModule.tlb) and the abort interface of the pipeline host's abort monitor, as the in-process
// HAL serves and calls them. Callers rely on the positions of the methods after IDispatch.
#pragma once

#include "platform/ole32/unknown.h"
#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/dispatch.h"

inline constexpr IID IID_IKRNModule = {
    0x787795A2, 0xA461, 0x4EEB, {0xBE, 0x92, 0x7C, 0xB0, 0xC7, 0x1E, 0x82, 0x87}};
inline constexpr IID IID_IKRNMemMgr = {
    0xF4D48C74, 0xDCDF, 0x44F1, {0x80, 0xB3, 0xE5, 0xA4, 0x9E, 0x0D, 0xC8, 0xAA}};
inline constexpr IID IID_IKRNUIModule = {
    0x3415E458, 0x7729, 0x4F90, {0xB8, 0x78, 0xC6, 0xA7, 0x92, 0x29, 0x68, 0xC5}};
inline constexpr IID IID_IKRNAbort = {
    0xED977ABD, 0x8A90, 0x4E8B, {0x8B, 0xEF, 0x8A, 0xE5, 0xCB, 0xC5, 0xA2, 0xEE}};

// A module of the pipeline. A source module has no precursor and produces into the payload's
// raster blocks.
struct IKRNModule : public IDispatch {
    // 7: the same method as IKRNHAL::Control.
    virtual HRESULT STDMETHODCALLTYPE Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                              VARIANT* pvBufOut) = 0;
    // 8: the first and third arguments belong to the pipeline host and are not read by a source
    // module; pAbortMonitor is asked for IKRNAbort.
    virtual HRESULT STDMETHODCALLTYPE Configure(IUnknown* pHost, IUnknown* pPrecursor, LONG lReserved,
                                                IUnknown* pAbortMonitor, BSTR strSettings) = 0;
    // 9: one read into the payload, which answers IRasterBlocks and IRasterBlock.
    virtual HRESULT STDMETHODCALLTYPE Produce(IUnknown* plData) = 0;
};

// Registers named file mappings that the client made with the service.
struct IKRNMemMgr : public IDispatch {
    // 7, 8
    virtual HRESULT STDMETHODCALLTYPE CreateMMFile(BSTR strName, LONG lReqSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseMMFile(BSTR strName) = 0;
};

// Names the module that holds the scanner's configuration panel.
struct IKRNUIModule : public IDispatch {
    // 7: a new text, the full path of the panel's module.
    virtual HRESULT STDMETHODCALLTYPE DLLPath(BSTR* strDLLPath) = 0;
};

// The pipeline host's abort monitor: whether the job is to stop.
struct IKRNAbort : public IUnknown {
    // 3: *pbAbort receives TRUE when the job is to stop.
    virtual HRESULT STDMETHODCALLTYPE IsAborted(BOOL* pbAbort) = 0;
};

template <> struct platform::InterfaceTraits<IKRNModule> {
    static constexpr const IID& Id() { return IID_IKRNModule; }
};
template <> struct platform::InterfaceTraits<IKRNMemMgr> {
    static constexpr const IID& Id() { return IID_IKRNMemMgr; }
};
template <> struct platform::InterfaceTraits<IKRNUIModule> {
    static constexpr const IID& Id() { return IID_IKRNUIModule; }
};
template <> struct platform::InterfaceTraits<IKRNAbort> {
    static constexpr const IID& Id() { return IID_IKRNAbort; }
};
