// IHardwareInterface: the interface through which the button-launch application drives its
// hardware modules (type library QL8872PL4HALLib 1.0), with the identifiers of this model's
// module: the coclass Scanner_QL8872, the type library, the module's application identifier and
// the button application's hardware-module component category.
#pragma once

#include "interfaces/HardwareInterfaceRecords.h"
#include "platform/ole32/com_types.h"
// After com_types.h, which defines CLSID.
#include "interfaces/KRNIdentifiers.h"
#include "platform/ole32/unknown.h"
#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/picture.h"

// The coclass Scanner_QL8872: the class identifier that the HAL service puts into button event names.
inline constexpr CLSID CLSID_Scanner_QL8872 = CLSID_KRNButtonHardwareInterface;

inline constexpr IID IID_IHardwareInterface = {
    0x5C0B7E21, 0x4D3A, 0x4B8E, {0x9F, 0x61, 0x2A, 0x7C, 0x13, 0xD4, 0x85, 0xE9}};
inline constexpr GUID LIBID_QL8872PL4HALLib = {
    0x8E41C2A7, 0x06D5, 0x4F1C, {0xB3, 0x2E, 0x7A, 0x95, 0xC0, 0x4B, 0x1D, 0x62}};
inline constexpr GUID APPID_QL8872PL4HAL = {
    0xD2F7135B, 0x9C48, 0x4E06, {0xA1, 0x7D, 0x3E, 0x58, 0xB6, 0x90, 0x2C, 0x4F}};
// The category under which the button application looks for its hardware modules.
inline constexpr GUID CATID_PL4HardwareModule = {
    0x3A6E90D4, 0x71B2, 0x4C5F, {0x8D, 0x03, 0xE9, 0x2B, 0x4F, 0x67, 0xA1, 0x58}};

// Not dual: the methods follow IUnknown's three in the type library's order.
struct IHardwareInterface : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_HasISISSupport(LONG* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FriendlyName(BSTR* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ISISDriverName(BSTR* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsInstalled(LONG* Status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_EventCount(SHORT* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_EventNames(BSTR* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SupportedResolutions(BSTR* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPresentation(ULONG index, IPicture** ppPicture) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInterface(GUID* pGuid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaults(_PLSCANINFO** ppInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE ScanCommand(_PLSCANCOMMAND cmd, _PLSCANINFO* pinfo,
                                                  _PLSTATUS* Status) = 0;
    virtual HRESULT STDMETHODCALLTYPE Scan(_PLSCANCOMMAND cmd, _PLSCANINFO* pinfo, LONG size, BYTE* pBuf,
                                           LONG* written) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLastError(LONG* error, BSTR* errormsg) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasMFButton(LONG* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SupportedImageCaps(BSTR* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShortName(BSTR* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevicePoperties(GUID* pGuid) = 0;
};

template <> struct platform::InterfaceTraits<IHardwareInterface> {
    static constexpr const IID& Id() { return IID_IHardwareInterface; }
};
