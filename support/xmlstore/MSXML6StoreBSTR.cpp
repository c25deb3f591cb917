// MSXML6StoreBSTR: integer texts in new BSTRs, and values assigned to CComBSTR.
#include "support/xmlstore/MSXML6StoreBSTR.h"

#include "platform/comsupp/com_error.h"
#include "support/xmlstore/XmlStoreInteger.h"
#include "support/xmlstore/XmlStoreTextHolder.h"

namespace {

constexpr UINT kIntTextChars = 32;

} // namespace

MSXML6StoreBSTR::MSXML6StoreBSTR() {
    AdoptFeatureName(u"MSXML6StoreBSTR");
}

void MSXML6StoreBSTR::IntToText(WCHAR** ppszBuffer, int iValue) {
    if (ppszBuffer == nullptr) {
        return;
    }
    if (*ppszBuffer == nullptr) {
        *ppszBuffer = SysAllocStringLen(nullptr, kIntTextChars);
        if (*ppszBuffer == nullptr) {
            _com_issue_error(E_OUTOFMEMORY);
        }
    }
    // A BSTR of 32 characters has room for 32 and its terminator; the text ends at its own zero.
    WriteIntText(iValue, *ppszBuffer, kIntTextChars + 1);
}

void MSXML6StoreBSTR::AssignText(CComBSTR& value, const _bstr_t& text, bool /*bFlag*/) {
    const WCHAR* pszText = text;
    if (value.m_str != nullptr && value.m_str == pszText) {
        return;
    }
    value.Empty();
    value = pszText; // copies up to the first zero; CAtlException(E_OUTOFMEMORY) when it cannot
}

_bstr_t& MSXML6StoreBSTR::ValueToBSTR(_bstr_t& out, const CComBSTR& value) {
    out = _bstr_t(static_cast<const WCHAR*>(value.m_str));
    return out;
}

_bstr_t& MSXML6StoreBSTR::TextToBSTR(_bstr_t& out, const WCHAR* pszText, bool /*bFlag*/) {
    return CopyTextToHolder(out, pszText);
}

void MSXML6StoreBSTR::FreeIntText(WCHAR** ppszBuffer) {
    if (ppszBuffer == nullptr) {
        return;
    }
    SysFreeString(*ppszBuffer);
    *ppszBuffer = nullptr;
}

const WCHAR* MSXML6StoreBSTR::ValueText(const CComBSTR& value, bool& bMustFree) {
    bMustFree = false;
    return value.m_str;
}
