// Reading a Range text as a number in the classic locale, scaling it to millionths, fitting it to the range,
// and formatting a replaced value.
#include "lld/settings/validation/RangeNumbers.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/text/format.h"

namespace {

constexpr LONGLONG kMillion = 1000000;
// Twice this, times a million, still fits a signed 64-bit integer, so v - min cannot overflow.
constexpr double kLargestMagnitude = 4.6e12;

bool IsDigit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}

bool IsSpace(WCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// The characters of a decimal number at the start of the text, as ASCII: sign, digits, point,
// digits, exponent. What follows (also "inf", "nan" or a hexadecimal form) is not read.
std::string LeadingNumberText(const WCHAR* pszText) {
    std::string strNumber;
    const WCHAR* p = pszText;
    while (IsSpace(*p)) {
        ++p;
    }
    if (*p == u'+' || *p == u'-') {
        strNumber += static_cast<char>(*p++);
    }
    bool bDigits = false;
    for (; IsDigit(*p); ++p) {
        strNumber += static_cast<char>(*p);
        bDigits = true;
    }
    if (*p == u'.') {
        strNumber += '.';
        for (++p; IsDigit(*p); ++p) {
            strNumber += static_cast<char>(*p);
            bDigits = true;
        }
    }
    if (!bDigits) {
        return {};
    }
    if (*p == u'e' || *p == u'E') {
        const WCHAR* pExponent = p + 1;
        std::string strExponent = "e";
        if (*pExponent == u'+' || *pExponent == u'-') {
            strExponent += static_cast<char>(*pExponent++);
        }
        if (IsDigit(*pExponent)) {
            for (; IsDigit(*pExponent); ++pExponent) {
                strExponent += static_cast<char>(*pExponent);
            }
            strNumber += strExponent;
        }
    }
    return strNumber;
}

locale_t ClassicLocale() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

// Decimals that the fraction of a value in millionths needs: six less its trailing zeros.
int DecimalsNeeded(LONGLONG llValue) {
    LONGLONG llFraction = llValue % kMillion;
    if (llFraction < 0) {
        llFraction = -llFraction;
    }
    if (llFraction == 0) {
        return 0;
    }
    int iDecimals = 6;
    while (llFraction % 10 == 0) {
        llFraction /= 10;
        --iDecimals;
    }
    return iDecimals;
}

} // namespace

double ReadLeadingNumber(const WCHAR* pszText) {
    if (pszText == nullptr) {
        return 0.0;
    }
    const std::string strNumber = LeadingNumberText(pszText);
    if (strNumber.empty()) {
        return 0.0;
    }
    const locale_t classic = ClassicLocale();
    if (classic == static_cast<locale_t>(nullptr)) {
        return 0.0;
    }
    return strtod_l(strNumber.c_str(), nullptr, classic);
}

bool HasExponent(const WCHAR* pszText) {
    return pszText != nullptr && LeadingNumberText(pszText).find('e') != std::string::npos;
}

LONGLONG ScaleToMillionths(double dValue) {
    if (std::isnan(dValue)) {
        return 0;
    }
    const double dClamped = std::clamp(dValue, -kLargestMagnitude, kLargestMagnitude);
    return static_cast<LONGLONG>(std::trunc(dClamped * static_cast<double>(kMillion)));
}

RangeFit FitToRange(LONGLONG llValue, LONGLONG llMinimum, LONGLONG llMaximum, LONGLONG llStep) {
    if (llValue < llMinimum) {
        return {false, llMinimum};
    }
    if (llValue > llMaximum) {
        return {false, llMaximum};
    }
    const LONGLONG llOffset = llValue - llMinimum;
    if (llOffset % llStep == 0) {
        return {true, llValue};
    }
    return {false, llMinimum + (llOffset / llStep) * llStep};
}

std::u16string FormatRangeValue(LONGLONG llValue, LONGLONG llMinimum, LONGLONG llStep) {
    if (llStep % kMillion == 0 && llMinimum % kMillion == 0) {
        return platform::FormatWide(u"%lld", static_cast<long long>(llValue / kMillion));
    }
    const int iDecimals = std::max({DecimalsNeeded(llStep), DecimalsNeeded(llMinimum), 1});
    const std::u16string strFormat = platform::FormatWide(u"%%#.%df", iDecimals);
    return platform::FormatWide(strFormat.c_str(),
                                static_cast<double>(llValue) / static_cast<double>(kMillion));
}
