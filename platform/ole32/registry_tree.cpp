// Opening and closing the classes key of the machine or of the user, and deleting a key left empty.
#include "platform/ole32/registry_tree.h"

namespace platform {

// Opens, closes and prunes the registry keys that hold class registrations. Machine-wide, the
// caller gets the predefined root itself, while the per-user key is really opened. CloseClassesKey
// tells the two apart, so callers can pass it either one, or the null left by a failed open.
LSTATUS OpenClassesKey(bool perUser, bool create, HKEY& key) {
    key = nullptr;
    if (!perUser) {
        key = HKEY_CLASSES_ROOT;
        return ERROR_SUCCESS;
    }
    constexpr REGSAM kAccess = KEY_READ | KEY_WRITE;
    if (create) {
        return RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes", 0, nullptr, REG_OPTION_NON_VOLATILE,
                               kAccess, nullptr, &key, nullptr);
    }
    return RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes", 0, kAccess, &key);
}

void CloseClassesKey(HKEY key) {
    if (key != nullptr && key != HKEY_CLASSES_ROOT) {
        RegCloseKey(key);
    }
}

LSTATUS DeleteKeyIfEmpty(HKEY parent, const char16_t* subKey) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(parent, subKey, 0, KEY_READ, &key);
    if (status == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    DWORD subkeys = 0;
    DWORD values = 0;
    status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                              nullptr, nullptr, nullptr);
    RegCloseKey(key);
    // A key with one value and no subkeys stays, and the status returned is then ERROR_SUCCESS:
    // leaving a key that is in use is not a failure.
    if (status != ERROR_SUCCESS || subkeys != 0 || values != 0) {
        return status;
    }
    return RegDeleteKeyW(parent, subKey);
}

} // namespace platform
