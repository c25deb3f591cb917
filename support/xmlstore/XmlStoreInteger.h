// The integer texts of the XML store: "%d" text out, the leading decimal integer in.
#pragma once

#include <cstddef>

#include "platform/winapi/types.h"

// Longest "%d" text of a 32-bit value ("-2147483648") and its terminator.
constexpr std::size_t kXmlStoreIntTextSize = 12;

// Writes the "%d" text of iValue and a terminator; false, with an empty text when the buffer has
// room for a terminator, when it is too small.
bool WriteIntText(int iValue, WCHAR* pszBuffer, std::size_t cchBuffer);

// The leading decimal integer of a text as the C run time reads it: white space skipped, one
// optional sign, digits up to the first other character; 0 without digits or for null. A number
// beyond 32 bits gives INT_MAX or INT_MIN.
int ReadLeadingInt(const WCHAR* pszText);
