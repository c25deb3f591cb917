// Normalising an item text, and reading a hexadecimal item at its place.
#include "lld/settings/tone/HexItemText.h"

#include "platform/text/unicode.h"

// Prepares item text for reading at fixed places and reads one item there. Null gives an empty
// string; a leading run of spaces is cut to one space, not removed, and tabs stay.
std::u16string NormaliseItemText(const WCHAR* pszText) {
    std::u16string strNormal;
    if (pszText == nullptr) {
        return strNormal;
    }
    for (const WCHAR* p = pszText; *p != 0; ++p) {
        const WCHAR c = (*p == u'\r' || *p == u'\n') ? u' ' : *p;
        if (c == u' ' && !strNormal.empty() && strNormal.back() == u' ') {
            continue;
        }
        strNormal += c;
    }
    return strNormal;
}

bool ReadHexItem(const std::u16string& strText, std::size_t uPlace, int iMaxDigits, unsigned int& uValue) {
    if (uPlace + 2 >= strText.size() || strText[uPlace] != u'0' || strText[uPlace + 1] != u'x') {
        return false;
    }
    unsigned int uRead = 0;
    int iDigits = 0;
    // Digits past iMaxDigits are left unread, not refused: "0x1234" with a limit of 3 gives 0x123.
    for (std::size_t i = uPlace + 2; i < strText.size() && iDigits < iMaxDigits; ++i, ++iDigits) {
        const int iDigit = platform::HexDigitValue(strText[i]);
        if (iDigit < 0) {
            break;
        }
        uRead = uRead * 16 + static_cast<unsigned int>(iDigit);
    }
    if (iDigits == 0) {
        return false;
    }
    // Written only on success, so a false return leaves uValue as it was.
    uValue = uRead;
    return true;
}
