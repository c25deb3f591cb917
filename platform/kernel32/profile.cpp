// GetPrivateProfileStringW, GetPrivateProfileIntW and WritePrivateProfileStringW, with the file's path
// resolved and writes serialised.
#include "platform/kernel32/profile.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/entry_guard.h"
#include "platform/core/fail.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/profile_document.h"
#include "platform/kernel32/profile_file.h"
#include "platform/kernel32/system_folders.h"
#include "platform/text/text_helpers.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Writes of this process do not interleave their read-modify-write cycles.
std::mutex& ProfileWriteLock() {
    // Built on first use, and shared by writes to all files, not one lock per file.
    static std::mutex lock;
    return lock;
}

std::string ProfileHostPath(LPCWSTR fileName) {
    // The empty result stands for "no name given"; ReadValue and WritePrivateProfileStringW both
    // test for it before touching a file.
    if (fileName == nullptr || *fileName == 0) {
        return {};
    }
    const std::u16string_view name(fileName);
    // One separator or colon is enough to make the name a path: "app.ini" is placed under
    // kWindowsFolder, while "sub\app.ini" and "C:app.ini" go to ToHostPath as they are.
    if (name.find_first_of(u"\\/:") == std::u16string_view::npos) {
        return ToHostPath(std::u16string(kWindowsFolder) + u"\\" + std::u16string(name));
    }
    return ToHostPath(name);
}

// Null counts as holding no break, so the null key or value that asks for a deletion gets through.
bool HoldsLineBreak(LPCWSTR text) {
    return text != nullptr && std::u16string_view(text).find_first_of(u"\r\n") != std::u16string_view::npos;
}

// The key's value, or nothing with the last error set.
std::optional<std::u16string> ReadValue(LPCWSTR section, LPCWSTR key, LPCWSTR fileName) {
    const std::string host = ProfileHostPath(fileName);
    if (host.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    ProfileFileText file;
    const DWORD error = ReadProfileFile(host, file);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return std::nullopt;
    }
    // From here on the read has succeeded: a missing section or key gives nothing, yet leaves
    // ERROR_SUCCESS.
    SetLastError(ERROR_SUCCESS);
    // The document is a temporary, which is fine because Value returns a string of its own, not a
    // view into the lines.
    return ProfileDocument(file.text).Value(section, key);
}

// Leading sign and decimal digits, wrapping at 32 bits as Windows' own conversion does.
UINT ParseLeadingInteger(std::u16string_view text) {
    std::size_t i = 0;
    bool negative = false;
    // A sign with no digit after it leaves the value at 0.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    UINT value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Unsigned arithmetic wraps without undefined behaviour: "4294967297" comes out as 1.
        value = value * 10 + static_cast<UINT>(text[i] - u'0');
    }
    // "-5" gives 0 - 5 = 4294967291, which is -5 again when taken as an INT.
    return negative ? 0U - value : value;
}

} // namespace
} // namespace platform

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
    return platform::GuardLastError(static_cast<UINT>(nDefault), [&]() -> UINT {
        if (lpAppName == nullptr || lpKeyName == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return static_cast<UINT>(nDefault);
        }
        const auto value = platform::ReadValue(lpAppName, lpKeyName, lpFileName);
        // A key that is present but does not start with a number gives 0, not nDefault.
        return value ? platform::ParseLeadingInteger(*value) : static_cast<UINT>(nDefault);
    });
}

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                               LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
    return platform::GuardLastError(0, [&]() -> DWORD {
        if (lpReturnedString == nullptr || nSize == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Terminated before the remaining checks, so that a call failing on a null name still
        // leaves an empty text.
        lpReturnedString[0] = 0;
        if (lpAppName == nullptr || lpKeyName == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const auto value = platform::ReadValue(lpAppName, lpKeyName, lpFileName);
        const std::u16string text =
            value ? *value : std::u16string(platform::TrimEnd(lpDefault != nullptr ? lpDefault : u""));
        // One place is kept for the terminator. With nSize 4, "abc" is copied whole (3 < 4) and
        // "hello" is cut to "hel"; in both cases the terminator lands at index 3. nSize is at
        // least 1 here, so the subtraction cannot wrap.
        const std::size_t copied = text.size() < nSize ? text.size() : nSize - 1;
        text.copy(lpReturnedString, copied);
        // std::u16string::copy writes no terminator.
        lpReturnedString[copied] = 0;
        return static_cast<DWORD>(copied);
    });
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (lpAppName == nullptr) {
            // All three null asks to flush a cache, and there is none.
            return lpKeyName == nullptr && lpString == nullptr ? TRUE
                                                               : platform::Fail(ERROR_INVALID_PARAMETER);
        }
        if (platform::HoldsLineBreak(lpAppName) || platform::HoldsLineBreak(lpKeyName) ||
            platform::HoldsLineBreak(lpString)) {
            return platform::Fail(ERROR_INVALID_PARAMETER);
        }
        const std::string host = platform::ProfileHostPath(lpFileName);
        if (host.empty()) {
            // A null name is a bad argument; an empty one is reported as a path that does not
            // exist.
            return platform::Fail(lpFileName == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
        }

        // Held from the read to the replacement. If two writers could both read the old text, the
        // later replacement would drop the other's change.
        std::lock_guard<std::mutex> lock(platform::ProfileWriteLock());
        platform::ProfileFileText file;
        const DWORD readError = platform::ReadProfileFile(host, file);
        const bool missing = readError == ERROR_FILE_NOT_FOUND || readError == ERROR_PATH_NOT_FOUND;
        if (missing && (lpKeyName == nullptr || lpString == nullptr)) {
            return TRUE; // nothing there to delete
        }
        // When a value is being set, a missing file goes on and is created below, but
        // ERROR_PATH_NOT_FOUND fails here.
        if (readError != ERROR_SUCCESS && readError != ERROR_FILE_NOT_FOUND) {
            return platform::Fail(readError);
        }

        platform::ProfileDocument document(file.text);
        if (lpKeyName == nullptr) {
            // Nothing matched, so the call succeeds without rewriting the file; the same holds for
            // a missing key.
            if (!document.DeleteSection(lpAppName)) {
                return TRUE;
            }
        } else if (lpString == nullptr) {
            if (!document.DeleteKey(lpAppName, lpKeyName)) {
                return TRUE;
            }
        } else {
            document.SetValue(lpAppName, lpKeyName, lpString);
        }
        // Only the text is exchanged; the rest of the structure goes back to the writer as the
        // read left it.
        file.text = document.Text();
        const DWORD writeError = platform::ReplaceProfileFile(host, file);
        return writeError == ERROR_SUCCESS ? TRUE : platform::Fail(writeError);
    });
}
