// CVBuffer: its interfaces, its name, and creating, attaching to and mapping its shared section.
#include "hal/rastermm/CVBuffer.h"

#include "interfaces/SharedMemoryRange.h"

namespace rastermm {
namespace {

std::u16string_view TextOf(BSTR text) {
    return text != nullptr ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

} // namespace

void* CVBuffer::FindInterface(REFIID riid) {
    if (IsEqualIID(riid, IID_IVBuffer)) {
        return static_cast<IVBuffer*>(this);
    }
    if (IsEqualIID(riid, IID_IMMName)) {
        return static_cast<IMMName*>(this);
    }
    return nullptr;
}

HRESULT CVBuffer::get_Name(BSTR* pbstrName) {
    if (pbstrName == nullptr) {
        return E_POINTER;
    }
    *pbstrName = nullptr;
    if (m_section == nullptr) {
        return E_UNEXPECTED;
    }
    const std::u16string& name = m_section->Name();
    *pbstrName = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    return *pbstrName != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CVBuffer::put_Name(BSTR bstrName) {
    std::unique_ptr<SharedSection> section;
    const HRESULT hr = SharedSection::Open(TextOf(bstrName), &section);
    if (SUCCEEDED(hr)) {
        m_section = std::move(section);
    }
    return hr;
}

HRESULT CVBuffer::Create(ULONGLONG ullSize, BSTR bstrName) {
    std::unique_ptr<SharedSection> section;
    const HRESULT hr = SharedSection::Create(TextOf(bstrName), ullSize, &section);
    if (SUCCEEDED(hr)) {
        m_section = std::move(section);
    }
    return hr;
}

HRESULT CVBuffer::MapView(ULONGLONG ullOffset, ULONGLONG ullSize, BYTE** ppView) {
    if (ppView == nullptr) {
        return E_POINTER;
    }
    *ppView = nullptr;
    if (m_section == nullptr) {
        return E_UNEXPECTED;
    }
    if (!krn_interfaces::RangeWithin(ullOffset, ullSize, m_section->DataSize())) {
        return E_INVALIDARG;
    }
    *ppView = m_section->Data() + ullOffset;
    return S_OK;
}

HRESULT CVBuffer::UnmapView(BYTE* pView) {
    if (m_section == nullptr) {
        return E_UNEXPECTED;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(m_section->Data());
    const auto address = reinterpret_cast<std::uintptr_t>(pView);
    return address >= start && address - start <= m_section->DataSize() ? S_OK : E_INVALIDARG;
}

HRESULT CVBuffer::get_Size(ULONGLONG* pullSize) {
    if (pullSize == nullptr) {
        return E_POINTER;
    }
    *pullSize = 0;
    if (m_section == nullptr) {
        return E_UNEXPECTED;
    }
    *pullSize = m_section->DataSize();
    return S_OK;
}

} // namespace rastermm
