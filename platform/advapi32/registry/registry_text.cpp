#include "platform/advapi32/registry/registry_text.h"

#include <vector>

namespace platform {

LSTATUS ReadRegistryString(HKEY key, const char16_t* subKey, const char16_t* name, std::u16string& text) {
    HKEY opened = nullptr;
    if (const LSTATUS status = RegOpenKeyExW(key, subKey, 0, KEY_QUERY_VALUE, &opened);
        status != ERROR_SUCCESS) {
        return status;
    }
    constexpr DWORD kBufferBytes = (kLongestRegistryString + 1) * sizeof(WCHAR);
    std::vector<WCHAR> buffer(kLongestRegistryString + 1);
    DWORD type = REG_NONE;
    DWORD size = kBufferBytes;
    const LSTATUS status =
        RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size % sizeof(WCHAR) != 0) {
        return ERROR_INVALID_DATA;
    }
    // The text ends at its first zero, as a reader of the terminated string sees it.
    const std::u16string_view stored(buffer.data(), size / sizeof(WCHAR));
    text.assign(stored.substr(0, stored.find(u'\0')));
    return ERROR_SUCCESS;
}

LSTATUS WriteRegistryString(HKEY key, const char16_t* name, std::u16string_view text) {
    const std::u16string terminated(text);
    const DWORD bytes = static_cast<DWORD>((terminated.size() + 1) * sizeof(WCHAR));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(terminated.c_str()), bytes);
}

} // namespace platform
