// Reading a string value with its size checked, and writing one with its terminator.
#include "platform/advapi32/registry/registry_text.h"

#include <vector>

namespace platform {

LSTATUS ReadRegistryString(HKEY key, const char16_t* subKey, const char16_t* name, std::u16string& text) {
    HKEY opened = nullptr;
    if (const LSTATUS status = RegOpenKeyExW(key, subKey, 0, KEY_QUERY_VALUE, &opened);
        status != ERROR_SUCCESS) {
        return status;
    }
    const LSTATUS status = ReadRegistryStringValue(opened, name, text);
    RegCloseKey(opened);
    return status;
}

LSTATUS ReadRegistryStringValue(HKEY opened, const char16_t* name, std::u16string& text) {
    constexpr DWORD kLongestBytes = (kLongestRegistryString + 1) * sizeof(WCHAR);
    // Most values fit a small buffer on the stack; a longer one is read again into a buffer of
    // its size, so that no read zero-fills room for the longest string.
    WCHAR small[256];
    std::vector<WCHAR> large;
    WCHAR* buffer = small;
    DWORD type = REG_NONE;
    DWORD size = sizeof small;
    LSTATUS status = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (status == ERROR_MORE_DATA && size <= kLongestBytes) {
        large.resize(size / sizeof(WCHAR) + 1);
        buffer = large.data();
        size = static_cast<DWORD>(large.size() * sizeof(WCHAR));
        // A value that grew meanwhile answers ERROR_MORE_DATA, as one too long to read does.
        status = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size % sizeof(WCHAR) != 0) {
        return ERROR_INVALID_DATA;
    }
    // The text ends at its first zero, as a reader of the terminated string sees it.
    const std::u16string_view stored(buffer, size / sizeof(WCHAR));
    text.assign(stored.substr(0, stored.find(u'\0')));
    return ERROR_SUCCESS;
}

LSTATUS WriteRegistryString(HKEY key, const char16_t* name, std::u16string_view text) {
    const std::u16string terminated(text);
    const DWORD bytes = static_cast<DWORD>((terminated.size() + 1) * sizeof(WCHAR));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(terminated.c_str()), bytes);
}

} // namespace platform
