// The Windows environment calls over the host environment's "KRNENV_" variables, with the defaults set up
// once per process tree.
#include "platform/kernel32/environment.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/host_environment.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

// The C library's table of "NAME=value" strings. HostNamesOf walks it because getenv finds only
// one exact spelling.
extern char** environ;

namespace platform {
namespace {

// Present in every process whose Windows environment is set up, so that a child started after
// a variable was deleted does not get that variable's default back.
constexpr char kSetUpMarker[] = "KRN_WINENV_SET_UP";
constexpr char16_t kDefaultPath[] = u"C:\\Windows\\System32;C:\\Windows";
constexpr std::size_t kMaxValueLength = 32767;

// The host names ("KRNENV_<name>") under which name is stored, in any letter case. With the host
// environment locked, as everything below that reads or writes it.
std::vector<std::string> HostNamesOf(std::u16string_view name) {
    const std::string wanted = Utf16ToUtf8(name);
    const std::size_t prefixLength = std::strlen(kWindowsVariablePrefix);
    std::vector<std::string> found;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::size_t equals = text.find('=');
        // A match on the prefix, which holds no "=", also puts equals at or past prefixLength, so
        // the subtraction below cannot wrap. "KRNENV_Path=C:\x" has equals 11 and prefixLength 7,
        // which leaves "Path".
        if (equals == std::string_view::npos || text.compare(0, prefixLength, kWindowsVariablePrefix) != 0) {
            continue;
        }
        const std::string_view variable = text.substr(prefixLength, equals - prefixLength);
        if (EqualsNoCase(variable, std::string_view(wanted))) {
            // The names are copied because the views point into environ, which callers change
            // while they go through the result.
            found.emplace_back(text.substr(0, equals));
        }
    }
    return found;
}

// Takes the host environment lock itself, so callers run it before they lock.
void SetUpOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto lock = LockHostEnvironment();
        if (std::getenv(kSetUpMarker) != nullptr) {
            return;
        }
        // A "Path" inherited in any letter case is kept; the default fills in only when there is
        // none.
        if (HostNamesOf(u"Path").empty()) {
            PutHostVariable((std::string(kWindowsVariablePrefix) + "Path").c_str(),
                            Utf16ToUtf8(kDefaultPath).c_str());
        }
        // The marker does not begin with the variable prefix, so HostNamesOf never reports it as a
        // Windows variable.
        PutHostVariable(kSetUpMarker, "1");
    });
}

// HostNamesOf splits an entry at its first "=", so a name holding one could not be found again.
bool ValidName(std::u16string_view name) {
    return !name.empty() && name.find(u'=') == std::u16string_view::npos;
}

std::optional<std::u16string> LockedGet(std::u16string_view name) {
    const std::vector<std::string> hostNames = HostNamesOf(name);
    if (hostNames.empty()) {
        return std::nullopt;
    }
    // Where several spellings exist, the first in environ order wins, the same one that
    // SetEnvironmentVariableW overwrites.
    const char* value = std::getenv(hostNames.front().c_str());
    return Utf8ToUtf16(value != nullptr ? value : "");
}

} // namespace

std::optional<std::u16string> GetWindowsVariable(std::u16string_view name) {
    SetUpOnce();
    if (!ValidName(name)) {
        return std::nullopt;
    }
    const auto lock = LockHostEnvironment();
    return LockedGet(name);
}

} // namespace platform

DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    if (lpName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::optional<std::u16string> value = platform::GetWindowsVariable(lpName);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // The terminator needs room too. For "abc", nSize 3 copies nothing and returns 4, while nSize
    // 4 copies and returns 3, so a result below nSize means success.
    if (lpBuffer == nullptr || nSize <= value->size()) {
        return static_cast<DWORD>(value->size() + 1);
    }
    value->copy(lpBuffer, value->size());
    lpBuffer[value->size()] = 0;
    // An empty value also returns 0, and clearing the last error is what tells it from a failure.
    if (value->empty()) {
        SetLastError(ERROR_SUCCESS);
    }
    return static_cast<DWORD>(value->size());
}

BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
    // The null test comes first because ValidName takes a string view, which cannot be built from
    // a null pointer.
    if (lpName == nullptr || !platform::ValidName(lpName) ||
        (lpValue != nullptr && platform::WideLength(lpValue) > platform::kMaxValueLength)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Setting up first matters for deletion: a "Path" deleted before set-up would come back as the
    // default.
    platform::SetUpOnce();
    const auto lock = platform::LockHostEnvironment();
    const std::vector<std::string> hostNames = platform::HostNamesOf(lpName);
    if (lpValue == nullptr) {
        // Every spelling goes, or a second one would surface at the next read. Deleting a variable
        // that does not exist succeeds.
        for (const std::string& hostName : hostNames) {
            platform::PutHostVariable(hostName.c_str(), nullptr);
        }
        return TRUE;
    }
    // An existing spelling is reused: setting "PATH" over "KRNENV_Path" changes that entry and
    // adds no second one.
    const std::string hostName =
        hostNames.empty() ? std::string(platform::kWindowsVariablePrefix) + platform::Utf16ToUtf8(lpName)
                          : hostNames.front();
    if (!platform::PutHostVariable(hostName.c_str(), platform::Utf16ToUtf8(lpValue).c_str())) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}
