// CComBSTR: a BSTR owned by one object, in the manner of the class library's wrapper. A null value
// and an empty one stay distinct. Out of memory throws CAtlException(E_OUTOFMEMORY).
#pragma once

#include <string>

#include "platform/atl/atl_exception.h"
#include "platform/oleaut32/bstr.h"

class CComBSTR {
public:
    CComBSTR() = default;
    CComBSTR(const WCHAR* text);
    CComBSTR(int length, const WCHAR* text);
    CComBSTR(const std::u16string& text);
    CComBSTR(const CComBSTR& other);
    CComBSTR(CComBSTR&& other) noexcept : m_str(other.Detach()) {}
    ~CComBSTR() { Empty(); }

    CComBSTR& operator=(const CComBSTR& other);
    CComBSTR& operator=(CComBSTR&& other) noexcept;
    CComBSTR& operator=(const WCHAR* text);

    operator BSTR() const { return m_str; }
    // For [out] parameters: the wrapper must be empty first.
    BSTR* operator&() { return &m_str; }
    bool operator!() const { return m_str == nullptr; }
    bool operator==(const CComBSTR& other) const;

    UINT Length() const { return SysStringLen(m_str); }
    UINT ByteLength() const { return SysStringByteLen(m_str); }
    BSTR Copy() const;
    void Empty();
    void Attach(BSTR bstr);
    BSTR Detach();
    HRESULT Append(const WCHAR* text);
    HRESULT Append(const WCHAR* text, int length);

    BSTR m_str = nullptr;
};
