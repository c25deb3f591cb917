// The diagnostics-configuration server's type library (OrvDiagnosticConfigLib) and its emitter
// library's export, as this system calls them: one definition for the sink and the stand-ins.
//
// The sink relies on the positions of the methods after IDispatch and on nothing more; the
// methods it does not call are the server's own.
#pragma once

#include "platform/ole32/unknown.h"
#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/dispatch.h"

inline constexpr GUID LIBID_OrvDiagnosticConfigLib = {
    0x3C8E51A0, 0x64B2, 0x4F1D, {0x8A, 0x27, 0x51, 0x0D, 0xE4, 0x96, 0x2B, 0x70}};
inline constexpr CLSID CLSID_OrvDiagConfig = {
    0x3C8E51A1, 0x64B2, 0x4F1D, {0x8A, 0x27, 0x51, 0x0D, 0xE4, 0x96, 0x2B, 0x70}};
inline constexpr IID IID_IOrvDiagConfig = {
    0x3C8E51A2, 0x64B2, 0x4F1D, {0x8A, 0x27, 0x51, 0x0D, 0xE4, 0x96, 0x2B, 0x70}};
inline constexpr IID IID_IOrvDiagModuleConfig = {
    0x3C8E51A3, 0x64B2, 0x4F1D, {0x8A, 0x27, 0x51, 0x0D, 0xE4, 0x96, 0x2B, 0x70}};
inline constexpr IID DIID__IOrvDiagConfigEvents = {
    0x3C8E51A4, 0x64B2, 0x4F1D, {0x8A, 0x27, 0x51, 0x0D, 0xE4, 0x96, 0x2B, 0x70}};

// _IOrvDiagConfigEvents: dispatch identifier of the one event, no arguments: the configuration
// changed.
constexpr DISPID DISPID_OrvDiagConfigChanged = 1;

// Dual interface of the configuration object. Levels are level words (bit 0 error, bit 1
// warning, bit 2 information); the levels asked for belong to the company and module set last.
struct IOrvDiagConfig : public IDispatch {
    // 1: level of a feature when it registers (a feature not listed gets the module's default).
    virtual HRESULT STDMETHODCALLTYPE GetFeatureLevel(BSTR bstrFeature, LONG* plLevel) = 0;
    // 2: level of a listed component (0 when it has none).
    virtual HRESULT STDMETHODCALLTYPE GetComponentLevel(BSTR bstrComponent, LONG* plLevel) = 0;
    // 3: tells every advised sink, on the calling thread, that the configuration changed.
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
    // 4, 5: the company whose configuration is read.
    virtual HRESULT STDMETHODCALLTYPE get_Company(BSTR* pbstrCompany) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Company(BSTR bstrCompany) = 0;
    // 6, 7: the module whose levels are answered.
    virtual HRESULT STDMETHODCALLTYPE get_Module(BSTR* pbstrModule) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Module(BSTR bstrModule) = 0;
    // 8: the configuration file the server reads.
    virtual HRESULT STDMETHODCALLTYPE get_ConfigFile(BSTR* pbstrPath) = 0;
    // 9: the configuration of a module of the company; IOrvDiagModuleConfig is asked of it.
    virtual HRESULT STDMETHODCALLTYPE GetModuleConfig(BSTR bstrModule, IDispatch** ppConfig) = 0;
    // 10: the path of the emitter library (empty when none is configured).
    virtual HRESULT STDMETHODCALLTYPE get_EmitterPath(BSTR* pbstrPath) = 0;
};

// Dual interface of one module's configuration, as it was when it was asked for.
struct IOrvDiagModuleConfig : public IDispatch {
    // 1: the module's name.
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pbstrName) = 0;
    // 2: a component's name by its 1-based index (E_INVALIDARG out of range).
    virtual HRESULT STDMETHODCALLTYPE get_ComponentName(LONG lIndex, BSTR* pbstrName) = 0;
    // 3: how many components the module lists.
    virtual HRESULT STDMETHODCALLTYPE get_ComponentCount(LONG* plCount) = 0;
};

template <> struct platform::InterfaceTraits<IOrvDiagConfig> {
    static constexpr const IID& Id() { return IID_IOrvDiagConfig; }
};
template <> struct platform::InterfaceTraits<IOrvDiagModuleConfig> {
    static constexpr const IID& Id() { return IID_IOrvDiagModuleConfig; }
};

// The emitter library's export "Emit": company, line class (1, 2 or 4), process and thread
// identifiers, time stamp, source ("module.feature") and message. The texts are writable copies
// that live only during the call.
using OrvDiagEmitProc = void (*)(LPWSTR pszCompany, LONG lClass, DWORD dwProcessId, DWORD dwThreadId,
                                 LPWSTR pszTimeStamp, LPWSTR pszSource, LPWSTR pszText);
inline constexpr char kOrvDiagEmitExport[] = "Emit";
