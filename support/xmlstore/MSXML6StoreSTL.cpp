// MSXML6StoreSTL: integer texts, and values assigned to standard wide strings.
#include "support/xmlstore/MSXML6StoreSTL.h"

#include "support/xmlstore/XmlStoreInteger.h"
#include "support/xmlstore/XmlStoreTextHolder.h"

namespace {

// The longest text, "-2147483648" with its terminator, takes 12 of these.
constexpr std::size_t kIntTextChars = 32;

} // namespace

MSXML6StoreSTL::MSXML6StoreSTL() {
    AdoptFeatureName(u"MSXML6StoreSTL");
}

void MSXML6StoreSTL::IntToText(WCHAR** ppszBuffer, int iValue) {
    if (ppszBuffer == nullptr) {
        return;
    }
    // A buffer from an earlier call is reused, so it must also have room for 32 characters.
    if (*ppszBuffer == nullptr) {
        *ppszBuffer = new WCHAR[kIntTextChars];
    }
    WriteIntText(iValue, *ppszBuffer, kIntTextChars);
}

void MSXML6StoreSTL::AssignText(std::u16string& value, const _bstr_t& text, bool /*bFlag*/) {
    const WCHAR* pszText = text;
    // A std::u16string cannot be assigned from a null pointer.
    value = pszText != nullptr ? pszText : u"";
}

_bstr_t& MSXML6StoreSTL::ValueToBSTR(_bstr_t& out, const std::u16string& value) {
    out = _bstr_t(value.c_str());
    return out;
}

_bstr_t& MSXML6StoreSTL::TextToBSTR(_bstr_t& out, const WCHAR* pszText, bool /*bFlag*/) {
    return CopyTextToHolder(out, pszText);
}

void MSXML6StoreSTL::FreeIntText(WCHAR** ppszBuffer) {
    if (ppszBuffer == nullptr) {
        return;
    }
    // Matches the new[] in IntToText; with the null set afterwards, a second call deletes nothing.
    delete[] * ppszBuffer;
    *ppszBuffer = nullptr;
}

const WCHAR* MSXML6StoreSTL::ValueText(const std::u16string& value, bool& bMustFree) {
    // The pointer stays owned by value, so IntOfValue must not pass it to FreeIntText.
    bMustFree = false;
    return value.c_str();
}
