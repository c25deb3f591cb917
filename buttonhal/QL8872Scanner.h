// The COM class of the coclass Scanner_QL8872: this model's hardware module for the button-launch
// application, IHardwareInterface over the adapter core.
#pragma once

#include "buttonhal/PL4KRNHAL.h"
#include "interfaces/HardwareInterface.h"
#include "platform/ole32/com_object.h"

class CQL8872_Scanner : public IHardwareInterface, public CPL4KRNHAL, public platform::ComObjectRoot {
public:
    CQL8872_Scanner();
    ~CQL8872_Scanner() override;

    // Makes the wrapper as the model's CTWAINwrapOver before the core opens the data source.
    uint32_t Initialize(_PLSCANINFO* pInfo) override;

    HRESULT STDMETHODCALLTYPE get_HasISISSupport(LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE get_FriendlyName(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE get_ISISDriverName(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE IsInstalled(LONG* Status) override;
    HRESULT STDMETHODCALLTYPE get_EventCount(SHORT* pVal) override;
    HRESULT STDMETHODCALLTYPE get_EventNames(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE get_SupportedResolutions(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE GetPresentation(ULONG index, IPicture** ppPicture) override;
    HRESULT STDMETHODCALLTYPE GetInterface(GUID* pGuid) override;
    HRESULT STDMETHODCALLTYPE GetDefaults(_PLSCANINFO** ppInfo) override;
    HRESULT STDMETHODCALLTYPE ScanCommand(_PLSCANCOMMAND cmd, _PLSCANINFO* pinfo, _PLSTATUS* Status) override;
    HRESULT STDMETHODCALLTYPE Scan(_PLSCANCOMMAND cmd, _PLSCANINFO* pinfo, LONG size, BYTE* pBuf,
                                   LONG* written) override;
    HRESULT STDMETHODCALLTYPE GetLastError(LONG* error, BSTR* errormsg) override;
    HRESULT STDMETHODCALLTYPE get_HasMFButton(LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE get_SupportedImageCaps(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE get_ShortName(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE GetDevicePoperties(GUID* pGuid) override;

protected:
    void* FindInterface(REFIID riid) override;
};

// The icon of picture index 0 or 1 (the images of bitmap 201) or 2 (icon 202), from the module
// that carries the resources; null when it cannot be made.
HICON LoadPresentationIcon(HMODULE module, ULONG index);
