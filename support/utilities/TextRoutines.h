// Formatting, character and conversion routines shared by the deliverables.
#pragma once

#include <string>

#include "platform/oleaut32/bstr.h"
#include "platform/winapi/types.h"

// Wide printf-style formatting; an empty text when the buffer cannot be had.
void FormatString(std::u16string& strOut, const WCHAR* pszFormat, ...);

// Replaces every occurrence in place; returns how many were replaced.
int ReplaceChar(std::u16string& strText, WCHAR chFrom, WCHAR chTo);

// Only the ASCII letters a to z change, as toupper does in the default locale.
std::u16string MakeUpper(const std::u16string& strText);

// Converts with the thread's ANSI code page. The output is sized by the conversion, so text that
// needs several bytes a character is never cut.
std::string WideToAnsi(const std::u16string& strText);

// A caller-owned BSTR; null for null input or when the conversion fails.
BSTR AnsiToBSTR(const char* pszText);
