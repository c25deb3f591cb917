// The text form of tone tables and colour matrices: items "0x" plus hexadecimal digits at fixed
// places, separated by white space.
#pragma once

#include <cstddef>
#include <string>

#include "platform/winapi/types.h"

// Line breaks become spaces, then every run of spaces one space.
std::u16string NormaliseItemText(const WCHAR* pszText);

// The item at the place: "0x" and one to iMaxDigits hexadecimal digits. False when the place
// holds no such item.
bool ReadHexItem(const std::u16string& strText, std::size_t uPlace, int iMaxDigits, unsigned int& uValue);
