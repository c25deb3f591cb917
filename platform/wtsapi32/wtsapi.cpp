// The prefix's console session values, and WTSQuerySessionInformationW, WTSFreeMemory and WTSQueryUserToken.
#include "platform/wtsapi32/wtsapi.h"

#include <pwd.h>
#include <unistd.h>

#include "platform/advapi32/tokens.h"
#include "platform/text/unicode.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/user_names.h"
#include "platform/core/entry_guard.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

constexpr DWORD kDefaultConsoleSession = 1;
// A user name longer than this is no user name.
constexpr DWORD kMaxUserNameBytes = 4096;

class ConsoleSessionKey {
public:
    ConsoleSessionKey() {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kConsoleSessionKey, 0, KEY_READ, &m_hKey) != ERROR_SUCCESS) {
            m_hKey = nullptr;
        }
    }
    ~ConsoleSessionKey() {
        if (m_hKey != nullptr) {
            RegCloseKey(m_hKey);
        }
    }
    ConsoleSessionKey(const ConsoleSessionKey&) = delete;
    ConsoleSessionKey& operator=(const ConsoleSessionKey&) = delete;

    std::optional<DWORD> Dword(const WCHAR* pszName) const {
        DWORD dwType = 0;
        DWORD dwValue = 0;
        DWORD cbValue = sizeof(dwValue);
        if (m_hKey == nullptr ||
            RegQueryValueExW(m_hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue),
                             &cbValue) != ERROR_SUCCESS ||
            dwType != REG_DWORD || cbValue != sizeof(dwValue)) {
            return std::nullopt;
        }
        return dwValue;
    }

    std::optional<std::u16string> Text(const WCHAR* pszName) const {
        DWORD dwType = 0;
        DWORD cbValue = 0;
        if (m_hKey == nullptr ||
            RegQueryValueExW(m_hKey, pszName, nullptr, &dwType, nullptr, &cbValue) != ERROR_SUCCESS ||
            dwType != REG_SZ || cbValue > kMaxUserNameBytes) {
            return std::nullopt;
        }
        std::vector<WCHAR> buffer(cbValue / sizeof(WCHAR) + 1, 0);
        if (RegQueryValueExW(m_hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer.data()),
                             &cbValue) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        // The stored bytes may or may not carry a terminator; the name ends at the first one.
        return std::u16string(buffer.data());
    }

private:
    HKEY m_hKey = nullptr;
};

} // namespace

std::u16string ConsoleUserName() {
    if (std::optional<std::u16string> name = ConsoleSessionKey().Text(u"UserName")) {
        return *name;
    }
    return EffectiveUserName();
}

} // namespace platform

DWORD WTSGetActiveConsoleSessionId() {
    return platform::ConsoleSessionKey().Dword(u"SessionId").value_or(platform::kDefaultConsoleSession);
}

BOOL WTSQuerySessionInformationW(HANDLE hServer, DWORD SessionId, WTS_INFO_CLASS WTSInfoClass,
                                 LPWSTR* ppBuffer, DWORD* pBytesReturned) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (ppBuffer == nullptr || pBytesReturned == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *ppBuffer = nullptr;
        *pBytesReturned = 0;
        if (hServer != WTS_CURRENT_SERVER_HANDLE) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        const DWORD console = WTSGetActiveConsoleSessionId();
        if (console == WTS_CURRENT_SESSION || (SessionId != console && SessionId != WTS_CURRENT_SESSION)) {
            SetLastError(ERROR_CTX_WINSTATION_NOT_FOUND);
            return FALSE;
        }
        if (WTSInfoClass != WTSUserName) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        const std::u16string name = platform::ConsoleUserName();
        const std::size_t bytes = (name.size() + 1) * sizeof(WCHAR);
        auto* buffer = static_cast<LPWSTR>(std::malloc(bytes));
        if (buffer == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        std::memcpy(buffer, name.c_str(), bytes);
        *ppBuffer = buffer;
        *pBytesReturned = static_cast<DWORD>(bytes);
        return TRUE;
    });
}

void WTSFreeMemory(PVOID pMemory) {
    std::free(pMemory);
}

BOOL WTSQueryUserToken(ULONG SessionId, PHANDLE phToken) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (phToken == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *phToken = nullptr;
        if (::geteuid() != 0) {
            SetLastError(ERROR_PRIVILEGE_NOT_HELD);
            return FALSE;
        }
        const DWORD console = WTSGetActiveConsoleSessionId();
        if (console == WTS_CURRENT_SESSION || SessionId != console) {
            SetLastError(ERROR_CTX_WINSTATION_NOT_FOUND);
            return FALSE;
        }
        const passwd* user = nullptr;
        const std::string name = platform::Utf16ToUtf8(platform::ConsoleUserName());
        if (!name.empty()) {
            user = ::getpwnam(name.c_str());
        }
        if (user == nullptr) {
            SetLastError(ERROR_NO_TOKEN); // nobody is logged on at the console
            return FALSE;
        }
        return platform::OpenAccountToken(platform::AccountIdentity(user->pw_uid, 0), TOKEN_ALL_ACCESS,
                                          phToken);
    });
}
