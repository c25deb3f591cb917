// _bstr_t: construction from wide and narrow text, the shared holder, copies, comparison, and the BSTR handed
// out.
#include "platform/comsupp/bstr_t.h"

#include <utility>

#include "platform/kernel32/codepage.h"
#include "platform/text/unicode.h"

namespace {

BSTR AllocateOrThrow(const WCHAR* text, std::size_t length) {
    BSTR bstr = SysAllocStringLen(text, static_cast<UINT>(length));
    if (bstr == nullptr) {
        _com_issue_error(E_OUTOFMEMORY);
    }
    return bstr;
}

} // namespace

_bstr_t::_bstr_t(const WCHAR* text) {
    if (text != nullptr) {
        m_data = std::make_shared<Data>(AllocateOrThrow(text, platform::WideLength(text)));
    }
}

_bstr_t::_bstr_t(const char* text) {
    if (text != nullptr) {
        const std::u16string wide = platform::CodePageToWide(text);
        m_data = std::make_shared<Data>(AllocateOrThrow(wide.data(), wide.size()));
    }
}

_bstr_t::_bstr_t(const std::u16string& text)
    : m_data(std::make_shared<Data>(AllocateOrThrow(text.data(), text.size()))) {}

_bstr_t::_bstr_t(BSTR bstr, bool copy) {
    if (bstr == nullptr) {
        return;
    }
    m_data = std::make_shared<Data>(copy ? AllocateOrThrow(bstr, SysStringLen(bstr)) : bstr);
}

BSTR _bstr_t::copy() const {
    const BSTR bstr = GetBSTR();
    return bstr != nullptr ? AllocateOrThrow(bstr, SysStringLen(bstr)) : nullptr;
}

void _bstr_t::Attach(BSTR bstr) {
    m_data = bstr != nullptr ? std::make_shared<Data>(bstr) : nullptr;
}

BSTR _bstr_t::Detach() {
    if (!m_data) {
        return nullptr;
    }
    // Another holder may share the text: it keeps its own, the caller gets a copy it owns.
    BSTR bstr = m_data.use_count() == 1 ? std::exchange(m_data->bstr, nullptr) : copy();
    m_data.reset();
    return bstr;
}

_bstr_t& _bstr_t::operator+=(const _bstr_t& other) {
    std::u16string joined;
    if (GetBSTR() != nullptr) {
        joined.assign(GetBSTR(), length());
    }
    if (other.GetBSTR() != nullptr) {
        joined.append(other.GetBSTR(), other.length());
    }
    m_data = std::make_shared<Data>(AllocateOrThrow(joined.data(), joined.size()));
    return *this;
}

bool _bstr_t::operator==(const _bstr_t& other) const {
    if (GetBSTR() == nullptr || other.GetBSTR() == nullptr) {
        return length() == other.length();
    }
    return std::u16string_view(GetBSTR(), length()) == std::u16string_view(other.GetBSTR(), other.length());
}
