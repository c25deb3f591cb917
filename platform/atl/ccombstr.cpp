// CComBSTR: construction, copies, assignment, appending and the BSTR handed over or taken back.
#include "platform/atl/ccombstr.h"

#include <memory>
#include <string_view>

#include "platform/text/unicode.h"

namespace {

// Holds one BSTR per object and gives each copy an allocation of its own. Constructors and copying
// assignments allocate through AllocateOrThrow and so report lack of memory by exception, while
// Copy and Append report it by their return value. Lengths come from the BSTR itself once it
// exists, so embedded zero characters survive copying and comparing.
BSTR AllocateOrThrow(const WCHAR* text, std::size_t length) {
    BSTR bstr = SysAllocStringLen(text, static_cast<UINT>(length));
    if (bstr == nullptr) {
        AtlThrow(E_OUTOFMEMORY);
    }
    return bstr;
}

BSTR CopyOf(BSTR bstr) {
    return bstr != nullptr ? AllocateOrThrow(bstr, SysStringLen(bstr)) : nullptr;
}

} // namespace

CComBSTR::CComBSTR(const WCHAR* text) {
    if (text != nullptr) {
        m_str = AllocateOrThrow(text, platform::WideLength(text));
    }
}

// A negative length gives an allocated empty string, not null.
CComBSTR::CComBSTR(int length, const WCHAR* text) : m_str(AllocateOrThrow(text, length < 0 ? 0 : length)) {}

CComBSTR::CComBSTR(const std::u16string& text) : m_str(AllocateOrThrow(text.data(), text.size())) {}

CComBSTR::CComBSTR(const CComBSTR& other) : m_str(CopyOf(other.m_str)) {}

CComBSTR& CComBSTR::operator=(const CComBSTR& other) {
    if (this != std::addressof(other)) {
        // Copied before the old string is freed, so a throw leaves this object unchanged.
        BSTR copy = CopyOf(other.m_str);
        Empty();
        m_str = copy;
    }
    return *this;
}

CComBSTR& CComBSTR::operator=(CComBSTR&& other) noexcept {
    if (this != std::addressof(other)) {
        Empty();
        m_str = other.Detach();
    }
    return *this;
}

CComBSTR& CComBSTR::operator=(const WCHAR* text) {
    // text may point into the string held here, so it is copied before Empty frees that memory.
    BSTR copy = text != nullptr ? AllocateOrThrow(text, platform::WideLength(text)) : nullptr;
    Empty();
    m_str = copy;
    return *this;
}

bool CComBSTR::operator==(const CComBSTR& other) const {
    // Null equals only null, not an allocated empty string.
    if (m_str == nullptr || other.m_str == nullptr) {
        return m_str == other.m_str;
    }
    return std::u16string_view(m_str, Length()) == std::u16string_view(other.m_str, other.Length());
}

BSTR CComBSTR::Copy() const {
    // Null means either a null value or a failed allocation.
    return m_str != nullptr ? SysAllocStringLen(m_str, Length()) : nullptr;
}

void CComBSTR::Empty() {
    SysFreeString(m_str);
    m_str = nullptr;
}

void CComBSTR::Attach(BSTR bstr) {
    // Attaching the string already held must do nothing, or Empty would free it and leave m_str
    // dangling.
    if (bstr != m_str) {
        Empty();
        m_str = bstr;
    }
}

BSTR CComBSTR::Detach() {
    BSTR bstr = m_str;
    m_str = nullptr;
    return bstr;
}

HRESULT CComBSTR::Append(const WCHAR* text) {
    return Append(text, static_cast<int>(platform::WideLength(text)));
}

HRESULT CComBSTR::Append(const WCHAR* text, int length) {
    if (length < 0 || (text == nullptr && length > 0)) {
        return E_INVALIDARG;
    }
    // A null value goes on even for length 0 and becomes an allocated empty string.
    if (length == 0 && m_str != nullptr) {
        return S_OK;
    }
    const UINT current = Length();
    BSTR joined = SysAllocStringLen(nullptr, current + static_cast<UINT>(length));
    if (joined == nullptr) {
        return E_OUTOFMEMORY;
    }
    for (UINT i = 0; i < current; ++i) {
        joined[i] = m_str[i];
    }
    for (int i = 0; i < length; ++i) {
        joined[current + static_cast<UINT>(i)] = text[i];
    }
    // Freed only now, since text may lie inside the old string.
    Empty();
    m_str = joined;
    return S_OK;
}
