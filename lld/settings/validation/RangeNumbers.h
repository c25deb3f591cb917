// The arithmetic of Range settings: texts read as decimal numbers whatever the user's locale,
// values compared in millionths as signed 64-bit integers, and the text of a replaced value.
#pragma once

#include <string>

#include "platform/winapi/types.h"

// The leading decimal number of a text ("." as separator, optional exponent): white space skipped,
// an optional sign; 0 for null or a text without a number; a magnitude too large for a double
// gives an infinite value, as the C run time's conversion does.
double ReadLeadingNumber(const WCHAR* pszText);

// Whether the leading decimal number of the text carries an exponent ("2e2"). The store's integer
// reading stops before one, so such a text means another number to the conversions.
bool HasExponent(const WCHAR* pszText);

// The value in millionths, truncated toward zero. Magnitudes beyond what the comparisons can take
// without overflow are clamped first (at 4.6e12); a value that is no number counts as 0.
LONGLONG ScaleToMillionths(double dValue);

// Where a value lies against a range in millionths.
struct RangeFit {
    bool bAccepted;         // within the bounds and on the grid
    LONGLONG llReplacement; // the allowed value that replaces it otherwise
};

// Step must be positive.
RangeFit FitToRange(LONGLONG llValue, LONGLONG llMinimum, LONGLONG llMaximum, LONGLONG llStep);

// The text of a replacement value: a decimal integer when the minimum and the step are whole,
// otherwise fixed-point with as many decimals as the minimum and the step need (at least one).
std::u16string FormatRangeValue(LONGLONG llValue, LONGLONG llMinimum, LONGLONG llStep);
