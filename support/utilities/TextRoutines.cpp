// FormatString, ReplaceChar, MakeUpper, and the conversions between wide and ANSI text.
#include "support/utilities/TextRoutines.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

#include "platform/text/format.h"
#include "platform/win32.h"

// Formats wide text, changes single characters, and converts between UTF-16 and the calling
// thread's ANSI code page. Both conversions call the system twice: first without a buffer to learn
// the size, then into memory of that size. A conversion the system refuses at the sizing call ends
// there, with empty text or a null BSTR. The routines share no state, so they can be called in any
// order.
void FormatString(std::u16string& strOut, const WCHAR* pszFormat, ...) {
    std::va_list args;
    va_start(args, pszFormat);
    // Running out of memory is caught here so that va_end still runs and the caller gets empty
    // text instead of an exception.
    try {
        strOut = platform::FormatWideV(pszFormat, args);
    } catch (const std::bad_alloc&) {
        strOut.clear();
    }
    va_end(args);
}

int ReplaceChar(std::u16string& strText, WCHAR chFrom, WCHAR chTo) {
    int count = 0;
    for (WCHAR& ch : strText) {
        if (ch == chFrom) {
            ch = chTo;
            ++count;
        }
    }
    return count;
}

std::u16string MakeUpper(const std::u16string& strText) {
    std::u16string upper = strText;
    for (WCHAR& ch : upper) {
        // The range test leaves digits, signs and accented letters as they are; u'v' is 0x76 and
        // becomes 0x76 - 0x61 + 0x41 = 0x56, u'V'.
        if (ch >= u'a' && ch <= u'z') {
            ch = static_cast<WCHAR>(ch - u'a' + u'A');
        }
    }
    return upper;
}

std::string WideToAnsi(const std::u16string& strText) {
    if (strText.empty()) {
        return {};
    }
    const int length = static_cast<int>(strText.size());
    const int needed =
        WideCharToMultiByte(CP_THREAD_ACP, 0, strText.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return {};
    }
    // With an explicit input length the conversion writes no terminator. The extra zeroed byte
    // supplies it, and the string built below ends at the first zero.
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1, 0);
    WideCharToMultiByte(CP_THREAD_ACP, 0, strText.data(), length, buffer.data(), needed, nullptr, nullptr);
    return std::string(buffer.data());
}

BSTR AnsiToBSTR(const char* pszText) {
    if (pszText == nullptr) {
        return nullptr;
    }
    const int length = static_cast<int>(std::strlen(pszText));
    // Empty text is answered before the conversion, which reports a zero length as an error. The
    // caller gets an empty BSTR to free, distinct from the null that means failure.
    if (length == 0) {
        return SysAllocStringLen(nullptr, 0);
    }
    const int needed = MultiByteToWideChar(CP_THREAD_ACP, 0, pszText, length, nullptr, 0);
    if (needed <= 0) {
        return nullptr;
    }
    // SysAllocStringLen adds room for a terminator beyond the count, so needed is the number of
    // characters alone.
    BSTR bstr = SysAllocStringLen(nullptr, static_cast<UINT>(needed));
    if (bstr == nullptr) {
        return nullptr;
    }
    // A count other than the one measured is a failure; the BSTR is still owned here and has to be
    // freed before null is returned.
    if (MultiByteToWideChar(CP_THREAD_ACP, 0, pszText, length, bstr, needed) != needed) {
        SysFreeString(bstr);
        return nullptr;
    }
    return bstr;
}
