// WriteIntText and ReadLeadingInt.
#include "support/xmlstore/XmlStoreInteger.h"

#include <climits>

namespace {

bool IsCrtSpace(WCHAR ch) {
    return ch == u' ' || (ch >= u'\t' && ch <= u'\r');
}

bool IsDigit(WCHAR ch) {
    return ch >= u'0' && ch <= u'9';
}

} // namespace

bool WriteIntText(int iValue, WCHAR* pszBuffer, std::size_t cchBuffer) {
    if (pszBuffer == nullptr || cchBuffer == 0) {
        return false;
    }
    // Digits are taken from the magnitude as an unsigned number, so INT_MIN has one too.
    unsigned int uMagnitude =
        iValue < 0 ? 0u - static_cast<unsigned int>(iValue) : static_cast<unsigned int>(iValue);
    WCHAR digits[kXmlStoreIntTextSize];
    std::size_t cDigits = 0;
    do {
        digits[cDigits++] = static_cast<WCHAR>(u'0' + uMagnitude % 10);
        uMagnitude /= 10;
    } while (uMagnitude != 0);
    const std::size_t cchText = cDigits + (iValue < 0 ? 1 : 0);
    if (cchText + 1 > cchBuffer) {
        pszBuffer[0] = 0;
        return false;
    }
    std::size_t used = 0;
    if (iValue < 0) {
        pszBuffer[used++] = u'-';
    }
    while (cDigits > 0) {
        pszBuffer[used++] = digits[--cDigits];
    }
    pszBuffer[used] = 0;
    return true;
}

int ReadLeadingInt(const WCHAR* pszText) {
    if (pszText == nullptr) {
        return 0;
    }
    const WCHAR* p = pszText;
    while (IsCrtSpace(*p)) {
        ++p;
    }
    const bool bNegative = *p == u'-';
    if (*p == u'-' || *p == u'+') {
        ++p;
    }
    // Accumulated as a magnitude that stops growing past the largest one a result can take, so a
    // long run of digits saturates instead of overflowing.
    constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
    long long llMagnitude = 0;
    for (; IsDigit(*p); ++p) {
        if (llMagnitude <= kLimit) {
            llMagnitude = llMagnitude * 10 + (*p - u'0');
        }
    }
    if (bNegative) {
        return llMagnitude >= kLimit ? INT_MIN : static_cast<int>(-llMagnitude);
    }
    return llMagnitude >= kLimit ? INT_MAX : static_cast<int>(llMagnitude);
}
