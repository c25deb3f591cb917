// What a test reads back of the registry: whether a key is there, and a string value's text.
#pragma once

#include <string>

#include "platform/win32.h"

namespace testing_support {

inline bool HasKey(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// The text of a REG_SZ value (name null: the key's default value); "(no key)" or "(no value)".
inline std::u16string ReadText(HKEY root, const std::u16string& path, const WCHAR* name = nullptr) {
    WCHAR buffer[512] = {};
    DWORD size = sizeof(buffer) - sizeof(WCHAR);
    DWORD type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return u"(no key)";
    }
    const LSTATUS status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::u16string(buffer) : u"(no value)";
}

} // namespace testing_support
