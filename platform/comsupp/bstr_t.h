// _bstr_t: a shared, reference-counted BSTR in the manner of the compiler's COM support class.
// Out of memory throws _com_error(E_OUTOFMEMORY).
#pragma once

#include <memory>
#include <string>

#include "platform/comsupp/com_error.h"
#include "platform/oleaut32/bstr.h"

class _bstr_t {
public:
    _bstr_t() = default;
    _bstr_t(const WCHAR* text);
    _bstr_t(const char* text);
    _bstr_t(const std::u16string& text);
    // Takes ownership of bstr when copy is false.
    _bstr_t(BSTR bstr, bool copy);

    // The text, or null for a null value.
    operator const WCHAR*() const { return GetBSTR(); }
    BSTR GetBSTR() const { return m_data ? m_data->bstr : nullptr; }
    // A new BSTR the caller owns.
    BSTR copy() const;
    UINT length() const { return SysStringLen(GetBSTR()); }
    void Attach(BSTR bstr);
    BSTR Detach();

    _bstr_t& operator+=(const _bstr_t& other);
    bool operator==(const _bstr_t& other) const;
    bool operator!() const { return GetBSTR() == nullptr; }

private:
    struct Data {
        explicit Data(BSTR b) : bstr(b) {}
        ~Data() { SysFreeString(bstr); }
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
        BSTR bstr;
    };
    std::shared_ptr<Data> m_data;
};
