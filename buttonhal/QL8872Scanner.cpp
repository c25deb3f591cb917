// The COM class Scanner_QL8872: the model's texts, pictures and defaults, and the scan
// commands passed on to the adapter core.
#include "buttonhal/QL8872Scanner.h"

#include <new>

#include "buttonhal/QL8872Model.h"
#include "interfaces/ModelUsbIds.h"
#include "platform/core/entry_guard.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/task_memory.h"
#include "platform/usb/installed_device_lists.h"

namespace {

// Presents one scanner model to COM callers: fixed answers about its abilities, copies of its
// texts and defaults, and scan commands checked for null pointers and then run by the adapter core
// inside GuardHresult. The constructor fills the members that the getters later copy out, and
// Initialize supplies the wrapper the core works with. Strings and records go out as fresh
// allocations that the caller frees.
constexpr char16_t kBaseFriendlyName[] = u"Tavro Quillmar 8872";
constexpr char16_t kCapabilities[] =
    u"FILTER,DUPLEX,INVERT,MULTITWAIN,CUSTOMDSDATA,DOUBLEFD,MULTISCANNER,FLIPBACKSIDE,MOIRE";

// SysAllocString gives null both for a null text and when memory runs out, so only a null result
// from a real text is an error.
HRESULT CopyText(const WCHAR* text, BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = SysAllocString(text);
    return *pVal == nullptr && text != nullptr ? E_OUTOFMEMORY : S_OK;
}

} // namespace

CQL8872_Scanner::CQL8872_Scanner() {
    m_bstrCapabilities = kCapabilities;
    m_strBaseFriendlyName = kBaseFriendlyName;
    m_bstrFriendlyName = kBaseFriendlyName;
    m_strHardwareId =
        platform::UsbHardwareId({krn_interfaces::kModelVendorId, krn_interfaces::kModelProductId});
    m_nMinHeight = 213;
    m_nMinWidth = 190;
    m_DefaultInfo = QL8872DefaultScanInfo();
    // The defaults must be in place before this test. Without the multi-scanner bit the device is
    // bound at once, with no status asked for; with it, binding is left to a later call such as
    // IsInstalled.
    if ((static_cast<uint32_t>(m_DefaultInfo.SupportedDataTypes) & PLSCANMODE_SUPPORT_MULTISCANNER) == 0) {
        BindDevice(nullptr);
    }
}

CQL8872_Scanner::~CQL8872_Scanner() {
    delete m_pWrap;
    // The pointer lives in a base class whose destructor runs after this one, so it must not be
    // left dangling.
    m_pWrap = nullptr;
}

uint32_t CQL8872_Scanner::Initialize(_PLSCANINFO* pInfo) {
    // A repeated call keeps the existing wrapper; replacing it here would leak the old one.
    if (m_pWrap == nullptr) {
        m_pWrap = new CTWAINwrapOver;
    }
    return CPL4KRNHAL::Initialize(pInfo);
}

// The cast comes before the conversion to void* because the class has several bases, and the
// caller needs the address of the interface part.
void* CQL8872_Scanner::FindInterface(REFIID riid) {
    return IsEqualIID(riid, IID_IHardwareInterface) ? static_cast<IHardwareInterface*>(this) : nullptr;
}

HRESULT CQL8872_Scanner::get_HasISISSupport(LONG* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CQL8872_Scanner::get_FriendlyName(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_bstrFriendlyName.Copy();
    // An unset name is returned as null with S_OK; a null copy of a set name means that memory ran
    // out.
    return *pVal == nullptr && !!m_bstrFriendlyName ? E_OUTOFMEMORY : S_OK;
}

HRESULT CQL8872_Scanner::get_ISISDriverName(BSTR* /*pVal*/) {
    return E_NOTIMPL;
}

HRESULT CQL8872_Scanner::IsInstalled(LONG* Status) {
    return platform::GuardHresult([&] { return BindDevice(Status); });
}

// The count stands for F1 to F9 in get_EventNames, so the two must change together.
HRESULT CQL8872_Scanner::get_EventCount(SHORT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = 9;
    return S_OK;
}

HRESULT CQL8872_Scanner::get_EventNames(BSTR* pVal) {
    return CopyText(u"SIMPLEX:DUPLEX:F1,F2,F3,F4,F5,F6,F7,F8,F9", pVal);
}

HRESULT CQL8872_Scanner::get_SupportedResolutions(BSTR* pVal) {
    return CopyText(u"100,150,200,300,400,500,600", pVal);
}

HRESULT CQL8872_Scanner::GetPresentation(ULONG index, IPicture** ppPicture) {
    // The index is checked first: index 3 with a null ppPicture gives E_INVALIDARG, not E_POINTER.
    if (index > 2) {
        return E_INVALIDARG;
    }
    if (ppPicture == nullptr) {
        return E_POINTER;
    }
    *ppPicture = nullptr;
    // The address of a function in this module finds the module itself, so the icons are not
    // looked up in the host program.
    const HMODULE module = platform::ModuleFromAddress(reinterpret_cast<const void*>(&LoadPresentationIcon));
    HICON icon = LoadPresentationIcon(module, index);
    if (icon == nullptr) {
        return E_FAIL;
    }
    PICTDESC description{};
    description.cbSizeofstruct = sizeof(description);
    description.picType = PICTYPE_ICON;
    description.icon.hicon = icon;
    // The picture owns the icon: it is destroyed with the picture.
    const HRESULT hr =
        OleCreatePictureIndirect(&description, IID_IPicture, TRUE, reinterpret_cast<void**>(ppPicture));
    // Without a picture nobody else owns the icon, so it has to be destroyed here.
    if (FAILED(hr)) {
        DestroyIcon(icon);
    }
    return hr;
}

// Hands out the class identifier, not an interface pointer; GetDevicePoperties gives the same
// answer.
HRESULT CQL8872_Scanner::GetInterface(GUID* pGuid) {
    if (pGuid == nullptr) {
        return E_POINTER;
    }
    *pGuid = CLSID_Scanner_QL8872;
    return S_OK;
}

// The caller frees the copy with CoTaskMemFree, and changes to it do not reach m_DefaultInfo.
HRESULT CQL8872_Scanner::GetDefaults(_PLSCANINFO** ppInfo) {
    if (ppInfo == nullptr) {
        return E_POINTER;
    }
    *ppInfo = static_cast<_PLSCANINFO*>(CoTaskMemAlloc(sizeof(_PLSCANINFO)));
    if (*ppInfo == nullptr) {
        return E_OUTOFMEMORY;
    }
    **ppInfo = m_DefaultInfo;
    return S_OK;
}

HRESULT CQL8872_Scanner::ScanCommand(_PLSCANCOMMAND cmd, _PLSCANINFO* pinfo, _PLSTATUS* Status) {
    if (Status == nullptr) {
        return E_POINTER;
    }
    return platform::GuardHresult([&] { return CPL4KRNHAL::ScanCommand(cmd, pinfo, Status); });
}

HRESULT CQL8872_Scanner::Scan(_PLSCANCOMMAND cmd, _PLSCANINFO* pinfo, LONG size, BYTE* pBuf, LONG* written) {
    // A null buffer is refused only for start and scan with a positive size; with size 0, or for
    // another command, it is passed on.
    if (written == nullptr || pinfo == nullptr ||
        ((cmd == PLSCAN_START || cmd == PLSCAN_SCAN) && pBuf == nullptr && size > 0)) {
        return E_POINTER;
    }
    return platform::GuardHresult([&] { return CPL4KRNHAL::Scan(cmd, pinfo, size, pBuf, written); });
}

// The message may come back null, and the result is still S_OK.
HRESULT CQL8872_Scanner::GetLastError(LONG* error, BSTR* errormsg) {
    if (error == nullptr || errormsg == nullptr) {
        return E_POINTER;
    }
    *error = static_cast<LONG>(m_ulLastStatus);
    *errormsg = m_bstrErrorMessage.Copy();
    return S_OK;
}

HRESULT CQL8872_Scanner::get_HasMFButton(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = 1;
    return S_OK;
}

HRESULT CQL8872_Scanner::get_SupportedImageCaps(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_bstrCapabilities.Copy();
    return *pVal == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT CQL8872_Scanner::get_ShortName(BSTR* pVal) {
    return CopyText(u"QL 8872", pVal);
}

HRESULT CQL8872_Scanner::GetDevicePoperties(GUID* pGuid) {
    return GetInterface(pGuid);
}
