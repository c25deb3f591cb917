// GetUserNameW from the account database, and GetComputerNameW and GetComputerNameA from the host name.
#include "platform/advapi32/user_names.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/core/entry_guard.h"
#include "platform/text/text_helpers.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// The account database's records are small; a larger buffer than this means something is wrong.
constexpr std::size_t kMaxAccountBuffer = 1 << 20;

} // namespace

// Looks up the process's effective uid and gives an empty string if there is no usable record,
// which GetUserNameW turns into ERROR_NOT_FOUND.
std::u16string EffectiveUserName() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    while (true) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the record did not fit, so the buffer doubles and the lookup is repeated.
        // From 1024 bytes that is at most ten doublings, to 1048576; a further ERANGE ends in the
        // empty result.
        if (error == ERANGE && buffer.size() < kMaxAccountBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_name == nullptr) {
            return {};
        }
        // The name lies inside buffer, so it is converted before the buffer goes away.
        return Utf8ToUtf16(found->pw_name);
    }
}

// Keeps the first label in upper case, cut at the longest allowed name: "build-7.lan" gives
// "BUILD-7".
std::string ComputerNameOfHost(std::string_view hostName) {
    std::string name;
    for (const char c : hostName) {
        if (c == '.' || name.size() == MAX_COMPUTERNAME_LENGTH) {
            break;
        }
        name += UpperCase(c);
    }
    return name;
}

} // namespace platform

BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (pcbBuffer == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const std::u16string name = platform::EffectiveUserName();
        if (name.empty()) {
            SetLastError(ERROR_NOT_FOUND);
            return FALSE;
        }
        // Sizes count characters including the terminator, on success as well as on failure:
        // "anna" gives 5.
        const DWORD needed = static_cast<DWORD>(name.size() + 1);
        if (lpBuffer == nullptr || *pcbBuffer < needed) {
            *pcbBuffer = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::memcpy(lpBuffer, name.c_str(), needed * sizeof(WCHAR));
        *pcbBuffer = needed;
        return TRUE;
    });
}

BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
    if (nSize == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The name is ASCII (host name labels), so its characters count alike in both forms.
    char narrow[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Capped at the size of narrow, so GetComputerNameA cannot write past it however large the
    // caller's buffer is.
    DWORD dwSize = *nSize < MAX_COMPUTERNAME_LENGTH + 1 ? *nSize : MAX_COMPUTERNAME_LENGTH + 1;
    if (lpBuffer == nullptr) {
        // A size of 0 is below any needed size, so the call below fails and reports the length,
        // and the null buffer is not reached.
        dwSize = 0;
    }
    if (!GetComputerNameA(narrow, &dwSize)) {
        *nSize = dwSize;
        return FALSE;
    }
    // dwSize is now the length without the terminator; the loop runs through dwSize itself to copy
    // the terminator too.
    for (DWORD i = 0; i <= dwSize; ++i) {
        lpBuffer[i] = static_cast<WCHAR>(static_cast<unsigned char>(narrow[i]));
    }
    *nSize = dwSize;
    return TRUE;
}

BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (nSize == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        char host[HOST_NAME_MAX + 1] = {};
        // One byte less is offered, so the array's last zero still ends a host name that was cut
        // off.
        if (::gethostname(host, sizeof(host) - 1) != 0) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        const std::string name = platform::ComputerNameOfHost(host);
        const DWORD needed = static_cast<DWORD>(name.size() + 1);
        if (lpBuffer == nullptr || *nSize < needed) {
            *nSize = needed;
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return FALSE;
        }
        std::memcpy(lpBuffer, name.c_str(), needed);
        *nSize = needed - 1;
        return TRUE;
    });
}
