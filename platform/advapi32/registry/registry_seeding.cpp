// SeedRegistryKey and SeedRegistryValue, the tests' writes past the registry's checks.
#include "platform/advapi32/registry/registry_seeding.h"

#include <string>

#include "platform/advapi32/registry/registry_connection.h"
#include "platform/advapi32/registry/registry_handles.h"
#include "platform/advapi32/registry/registry_names.h"
#include "platform/advapi32/registry/registry_view.h"

namespace platform {
namespace {

// Makes the path below root, through protected keys too.
DWORD MakeSeedPath(RegistryStore& store, HKEY root, std::u16string_view path, KeyRef& key) {
    // An opened key's handle is refused even while valid; the path must start at a predefined key.
    const auto handle = LookUpKeyHandle(root);
    if (!handle || !IsPredefinedKey(handle->ref)) {
        return ERROR_INVALID_HANDLE;
    }
    // A string_view need not end in a zero, but SplitKeyPath takes a terminated string, so the
    // path is copied first.
    const std::u16string text(path);
    std::vector<std::u16string> components;
    if (!SplitKeyPath(text.c_str(), components)) {
        return ERROR_BAD_PATHNAME;
    }
    if (const DWORD bound = BindKey(store, *handle, RegistryAccess::Write, key); bound != ERROR_SUCCESS) {
        return bound;
    }
    // key moves down one level per pass and ends at the last component. With no components it
    // stays as BindKey left it.
    for (const std::u16string& name : components) {
        key = MakeSubkey(store, key, name);
    }
    return ERROR_SUCCESS;
}

} // namespace

DWORD SeedRegistryKey(HKEY root, std::u16string_view path, bool isProtected) {
    return RunRegistryTransaction(RegistryAccess::Write, [&](RegistryStore& store) {
        KeyRef key;
        if (const DWORD made = MakeSeedPath(store, root, path, key); made != ERROR_SUCCESS) {
            return made;
        }
        // An empty path can leave a predefined key here. The mark cannot be set on one, so asking
        // for it is an error, while asking for none succeeds without a write.
        if (IsPredefinedKey(key)) {
            return isProtected ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
        }
        // A plain key fills only key, a classes pair user and machine. Ids left at 0 name no row,
        // so the mark goes on each side that exists.
        for (KeyId id : {key.key, key.user, key.machine}) {
            if (id != 0) {
                store.SetProtected(id, isProtected);
            }
        }
        return ERROR_SUCCESS;
    });
}

DWORD SeedRegistryValue(HKEY root, std::u16string_view path, std::u16string_view name, DWORD type,
                        const std::vector<std::uint8_t>& data) {
    return RunRegistryTransaction(RegistryAccess::Write, [&](RegistryStore& store) {
        KeyRef key;
        if (const DWORD made = MakeSeedPath(store, root, path, key); made != ERROR_SUCCESS) {
            return made;
        }
        // SetValue takes one key id, so ValueKey reduces the KeyRef to one. Type and data are not
        // checked against each other.
        store.SetValue(ValueKey(key), name, type, data);
        return ERROR_SUCCESS;
    });
}

} // namespace platform
