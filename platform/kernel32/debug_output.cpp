// OutputDebugStringW and OutputDebugStringA, onto standard error.
#include "platform/kernel32/debug_output.h"

#include <cstdio>
#include <string>

#include "platform/core/entry_guard.h"
#include "platform/text/unicode.h"

// The text goes out as UTF-8 with no newline added, so a line ends only where the caller's string
// ends it.
void OutputDebugStringW(LPCWSTR lpOutputString) {
    platform::GuardLastError([&] {
        if (lpOutputString == nullptr) {
            return;
        }
        const std::string text = platform::Utf16ToUtf8(lpOutputString);
        std::fputs(text.c_str(), stderr);
    });
}

// The bytes pass through unconverted, unlike the wide call's; null prints nothing.
void OutputDebugStringA(LPCSTR lpOutputString) {
    if (lpOutputString != nullptr) {
        std::fputs(lpOutputString, stderr);
    }
}
