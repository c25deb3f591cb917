// GetConsoleUserName: who is logged on at the console, for the imprinter's user field.
#include <string>

#include "lld/settings/conversion/ImprinterConversion.h"
#include "platform/advapi32/user_names.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/winapi/errors.h"
#include "platform/wtsapi32/wtsapi.h"

namespace {

using WTSQuerySessionInformationWFunction = BOOL(HANDLE, DWORD, WTS_INFO_CLASS, LPWSTR*, DWORD*);
using WTSFreeMemoryFunction = void(PVOID);

// The value WTSGetActiveConsoleSessionId returns when no session is attached to the console.
constexpr DWORD kNoSession = 0xFFFFFFFF;
constexpr DWORD kUserNameBuffer = 260;
constexpr WCHAR kDefaultUserName[] = u"USER";

template <class Function> Function* ProcAs(HMODULE hModule, const char* pszName) {
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(hModule, pszName)));
}

// The user of the console session through the terminal-services library, or empty.
std::u16string SessionUserName(DWORD dwSession) {
    std::u16string strName;
    const HMODULE hModule = LoadLibraryW(u"Wtsapi32.dll");
    if (hModule == nullptr) {
        return strName;
    }
    auto* pQuery = ProcAs<WTSQuerySessionInformationWFunction>(hModule, "WTSQuerySessionInformationW");
    auto* pFree = ProcAs<WTSFreeMemoryFunction>(hModule, "WTSFreeMemory");
    // Both functions are needed before the query is made, since its buffer can be released only
    // through the second.
    if (pQuery != nullptr && pFree != nullptr) {
        LPWSTR pszBuffer = nullptr;
        DWORD dwBytes = 0;
        if (pQuery(WTS_CURRENT_SERVER_HANDLE, dwSession, WTSUserName, &pszBuffer, &dwBytes) &&
            pszBuffer != nullptr) {
            if (dwBytes != 0) {
                // The answer ends at its terminator or its byte count, whichever comes first.
                const std::size_t maxChars = dwBytes / sizeof(WCHAR);
                // A count of 10 bytes allows five characters, and "ANNA" with its terminator stops
                // at four.
                std::size_t chars = 0;
                while (chars < maxChars && pszBuffer[chars] != 0) {
                    ++chars;
                }
                strName.assign(pszBuffer, chars);
            }
            // Runs even when the byte count is zero, and before the library is released, because
            // the function lives in it.
            pFree(pszBuffer);
        }
    }
    FreeLibrary(hModule);
    return strName;
}

} // namespace

// Tries the console session, then the account this code runs under, then a fixed name, so the
// result is never empty. An empty name, as from a session without a logged-on user, counts as a
// failure and leads to the next source.
std::u16string GetConsoleUserName() {
    std::u16string strName;
    const DWORD dwSession = WTSGetActiveConsoleSessionId();
    if (dwSession != kNoSession) {
        strName = SessionUserName(dwSession);
    }
    if (strName.empty()) {
        WCHAR szName[kUserNameBuffer] = {};
        // The size is in characters, not bytes.
        DWORD dwSize = kUserNameBuffer;
        if (GetUserNameW(szName, &dwSize)) {
            strName = szName;
        }
    }
    if (strName.empty()) {
        strName = kDefaultUserName;
    }
    return strName;
}
