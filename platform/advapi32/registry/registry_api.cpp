// The registry functions: argument checks, access checks and copying out; the work happens in one
// transaction per call (registry_connection.h) on the keys as handles see them (registry_view.h).
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/registry/registry_connection.h"
#include "platform/advapi32/registry/registry_handles.h"
#include "platform/advapi32/registry/registry_names.h"
#include "platform/advapi32/registry/registry_view.h"
#include "platform/core/entry_guard.h"

using platform::KeyHandle;
using platform::KeyId;
using platform::KeyRef;
using platform::RegistryAccess;
using platform::RegistryStore;
using platform::RegistryValue;

namespace {

// The registry's answer, ERROR_OUTOFMEMORY when memory runs out, as Windows' registry gives it.
template <typename Body> LSTATUS Guarded(Body&& body) {
    // The registry functions return their error code instead of setting the last error, so the
    // body's DWORD is only cast to the signed type.
    return static_cast<LSTATUS>(platform::GuardError(std::forward<Body>(body), ERROR_OUTOFMEMORY));
}

// Every requested bit must be present: access 0x0001 against rights 0x0003 leaves 0x0001 and is
// denied. Rights of 0 always pass, which callers use when only the handle itself matters.
DWORD Require(const KeyHandle& handle, REGSAM rights) {
    return (handle.access & rights) == rights ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Looks the handle up and checks its rights before a transaction is begun.
DWORD LookUp(HKEY hKey, REGSAM rights, KeyHandle& handle) {
    const auto found = platform::LookUpKeyHandle(hKey);
    if (!found) {
        return ERROR_INVALID_HANDLE;
    }
    // The caller works on its own copy, not on the table's entry. It is filled in before the
    // rights are checked, so it holds the handle's data even when the answer is
    // ERROR_ACCESS_DENIED.
    handle = *found;
    return Require(handle, rights);
}

// Runs body in one transaction on the key that the handle names now.
DWORD WithKey(const KeyHandle& handle, RegistryAccess access,
              const std::function<DWORD(RegistryStore&, const KeyRef&)>& body) {
    // The key is bound inside the transaction that uses it, because another process may have
    // changed the tree since the handle was opened. When binding fails, body does not run and the
    // binding's error becomes the call's result.
    return platform::RunRegistryTransaction(access, [&](RegistryStore& store) {
        KeyRef key;
        if (const DWORD bound = platform::BindKey(store, handle, access, key); bound != ERROR_SUCCESS) {
            return bound;
        }
        return body(store, key);
    });
}

// Hands out a value with RegQueryValueExW's rules: the stored bytes exactly, nothing added.
DWORD CopyValueOut(const RegistryValue& value, LPDWORD type, LPBYTE data, LPDWORD size) {
    const auto needed = static_cast<DWORD>(value.data.size());
    // The type goes out before the size is looked at, so a caller learns it from a size query and
    // from ERROR_MORE_DATA too.
    if (type != nullptr) {
        *type = value.type;
    }
    if (data == nullptr) {
        if (size != nullptr) {
            *size = needed;
        }
        return ERROR_SUCCESS;
    }
    // Callers must have refused a buffer without a size, since *size is read here unchecked. A
    // 10-byte value and a 4-byte buffer give *size = 10 and ERROR_MORE_DATA, with no byte copied.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // An empty value may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (needed != 0) {
        std::memcpy(data, value.data.data(), needed);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

// A name into a WCHAR buffer whose size, terminator included, *length gives; on success *length is the
// name's length without the terminator.
DWORD CopyNameOut(const std::u16string& name, LPWSTR buffer, LPDWORD length) {
    // The terminator needs room as well: a name of 5 WCHARs fits when *length is 6, not when it is
    // 5. On failure *length keeps the caller's value, so the needed size is not reported.
    if (name.size() + 1 > *length) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = 0;
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Shared by RegOpenKeyExW and RegCreateKeyExW. The path is split before the transaction, walked or
// created within it, and the new handle enters the table only after the transaction has succeeded,
// so no failure leaves a handle to clean up.
DWORD OpenOrCreate(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, bool create, PHKEY phkResult,
                   LPDWORD lpdwDisposition) {
    if (phkResult == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *phkResult = nullptr;
    KeyHandle handle;
    // No right on hKey is needed to open below it; creation is checked later, once it is known
    // whether anything was created.
    if (const DWORD error = LookUp(hKey, 0, handle); error != ERROR_SUCCESS) {
        return error;
    }
    std::vector<std::u16string> path;
    if (!platform::SplitKeyPath(lpSubKey, path)) {
        return ERROR_BAD_PATHNAME;
    }
    KeyHandle opened;
    bool created = false;
    // Creating asks for write access from the start, even if the key turns out to exist, since
    // that is known only after the path has been walked.
    const RegistryAccess access = create ? RegistryAccess::Write : RegistryAccess::Read;
    const DWORD error = WithKey(handle, access, [&](RegistryStore& store, const KeyRef& base) {
        // The generation is taken in the same transaction that finds the key, so that both
        // describe the same state of the store.
        opened.generation = store.generation();
        DWORD found = create ? platform::CreateKeyPath(store, base, path, opened.ref, created)
                             : platform::OpenKeyPath(store, base, path, opened.ref);
        // Opening an existing key through RegCreateKeyExW must work without KEY_CREATE_SUB_KEY, so
        // the right is tested only when a key was made. The check relies on an error from this
        // body keeping the new key from being stored.
        if (found == ERROR_SUCCESS && created) {
            found = Require(handle, KEY_CREATE_SUB_KEY);
        }
        if (found == ERROR_SUCCESS) {
            // Judged on the key that was reached, not on hKey, and still inside the transaction,
            // so that a refusal fails the whole call.
            found = platform::MayOpenForWriting(store, opened.ref, samDesired);
        }
        return found;
    });
    if (error != ERROR_SUCCESS) {
        return error;
    }
    // These are the bits that Require tests on each later call with the new handle.
    opened.access = platform::GrantedAccess(samDesired);
    *phkResult = platform::AddKeyHandle(opened);
    if (lpdwDisposition != nullptr) {
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    return ERROR_SUCCESS;
}

} // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return Guarded([&] { return OpenOrCreate(hKey, lpSubKey, samDesired, false, phkResult, nullptr); });
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD dwOptions, REGSAM samDesired,
                        const SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
    return Guarded([&]() -> DWORD {
        // Unlike RegOpenKeyExW, a null subkey is refused here; an empty string gets through and
        // stands for hKey itself.
        if (lpSubKey == nullptr || dwOptions != REG_OPTION_NON_VOLATILE) {
            return ERROR_INVALID_PARAMETER;
        }
        return OpenOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
    });
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
    return Guarded([&]() -> DWORD {
        // CopyValueOut reads the size without a null check once there is a buffer, so this pair
        // must be turned away first.
        if (lpData != nullptr && lpcbData == nullptr) {
            return ERROR_INVALID_PARAMETER;
        }
        KeyHandle handle;
        if (const DWORD error = LookUp(hKey, KEY_QUERY_VALUE, handle); error != ERROR_SUCCESS) {
            return error;
        }
        const std::u16string name = platform::ValueName(lpValueName);
        RegistryValue value;
        // The value is moved out of the transaction and copied to the caller afterwards, so the
        // caller's memory is written only when the read as a whole has succeeded.
        const DWORD error =
            WithKey(handle, RegistryAccess::Read, [&](RegistryStore& store, const KeyRef& key) {
                const KeyId owner = platform::ValueKey(key);
                // An owner of 0 means there is no key to look in, which answers just like a key
                // that lacks the value.
                auto found = owner != 0 ? store.FindValue(owner, name) : std::nullopt;
                if (!found) {
                    return ERROR_FILE_NOT_FOUND;
                }
                value = std::move(*found);
                return ERROR_SUCCESS;
            });
        if (error != ERROR_SUCCESS) {
            return error;
        }
        return CopyValueOut(value, lpType, lpData, lpcbData);
    });
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                       DWORD cbData) {
    return Guarded([&]() -> DWORD {
        // Null data with a count of 0 is allowed and stores an empty value.
        if (lpData == nullptr && cbData != 0) {
            return ERROR_NOACCESS;
        }
        KeyHandle handle;
        if (const DWORD error = LookUp(hKey, KEY_SET_VALUE, handle); error != ERROR_SUCCESS) {
            return error;
        }
        const std::u16string name = platform::ValueName(lpValueName);
        // Counted in WCHARs without the terminator. A name of exactly the maximum length is
        // accepted.
        if (name.size() > platform::kMaxValueNameLength) {
            return ERROR_INVALID_PARAMETER;
        }
        // The bytes are copied before the transaction begins. For null data both ends of the range
        // are null, which makes an empty vector.
        const std::vector<std::uint8_t> data(lpData, lpData + (lpData != nullptr ? cbData : 0));
        return WithKey(handle, RegistryAccess::Write, [&](RegistryStore& store, const KeyRef& key) {
            const KeyId owner = platform::ValueKey(key);
            // Whether the key may be written is asked in the same transaction as the change, so
            // the answer cannot go stale between the two. The handle's KEY_SET_VALUE alone is not
            // enough.
            if (const DWORD denied = platform::MayWriteKey(store, owner); denied != ERROR_SUCCESS) {
                return denied;
            }
            store.SetValue(owner, name, dwType, data);
            return ERROR_SUCCESS;
        });
    });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    return Guarded([&]() -> DWORD {
        KeyHandle handle;
        if (const DWORD error = LookUp(hKey, KEY_SET_VALUE, handle); error != ERROR_SUCCESS) {
            return error;
        }
        const std::u16string name = platform::ValueName(lpValueName);
        // Takes the same steps as setting a value: the handle's right first, then the key's own
        // permission. A missing value is reported only after both, so a caller without permission
        // does not learn whether the name exists.
        return WithKey(handle, RegistryAccess::Write, [&](RegistryStore& store, const KeyRef& key) {
            const KeyId owner = platform::ValueKey(key);
            if (const DWORD denied = platform::MayWriteKey(store, owner); denied != ERROR_SUCCESS) {
                return denied;
            }
            return store.DeleteValue(owner, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
    });
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    return Guarded([&]() -> DWORD {
        // A null subkey is an error here, while an empty one leaves the path empty and targets
        // hKey's own key.
        if (lpSubKey == nullptr) {
            return ERROR_INVALID_PARAMETER;
        }
        std::vector<std::u16string> path;
        if (!platform::SplitKeyPath(lpSubKey, path)) {
            return ERROR_BAD_PATHNAME;
        }
        // Deleting a named subkey needs no right on hKey; deleting hKey's own key needs DELETE.
        KeyHandle handle;
        if (const DWORD error = LookUp(hKey, path.empty() ? DELETE : 0, handle); error != ERROR_SUCCESS) {
            return error;
        }
        return WithKey(handle, RegistryAccess::Write, [&](RegistryStore& store, const KeyRef& base) {
            KeyRef target;
            if (const DWORD opened = platform::OpenKeyPath(store, base, path, target);
                opened != ERROR_SUCCESS) {
                return opened;
            }
            // Subkeys block the deletion, so a caller has to remove the children first or use
            // RegDeleteTreeW. A predefined key is refused even when it is empty.
            if (platform::IsPredefinedKey(target) || platform::HasSubkeys(store, target)) {
                return ERROR_ACCESS_DENIED;
            }
            if (const DWORD denied = platform::MayWriteKeys(store, target); denied != ERROR_SUCCESS) {
                return denied;
            }
            // Subkeys were ruled out above in this same transaction, so the tree deleted here is
            // the one key.
            platform::DeleteKeyTree(store, target);
            return ERROR_SUCCESS;
        });
    });
}

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
    return Guarded([&]() -> DWORD {
        std::vector<std::u16string> path;
        if (!platform::SplitKeyPath(lpSubKey, path)) {
            return ERROR_BAD_PATHNAME;
        }
        // With no subkey named, hKey's own content is removed, so the handle must allow listing,
        // reading and changing it as well as deleting. A named subkey needs no right on hKey.
        const REGSAM emptyingRights = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE;
        KeyHandle handle;
        if (const DWORD error = LookUp(hKey, path.empty() ? emptyingRights : 0, handle);
            error != ERROR_SUCCESS) {
            return error;
        }
        return WithKey(handle, RegistryAccess::Write, [&](RegistryStore& store, const KeyRef& base) {
            KeyRef target;
            if (const DWORD opened = platform::OpenKeyPath(store, base, path, target);
                opened != ERROR_SUCCESS) {
                return opened;
            }
            // All or nothing: one key that refuses deletion keeps the whole tree.
            if (platform::TreeHasProtectedKey(store, target)) {
                return ERROR_ACCESS_DENIED;
            }
            // Protection and write permission are separate tests, and both must pass before the
            // first key is touched.
            if (const DWORD denied = platform::MayWriteKeys(store, target); denied != ERROR_SUCCESS) {
                return denied;
            }
            // An empty path clears the key behind hKey but keeps the key itself, so the handle
            // stays usable; a path such as "A\\B" removes B along with everything below it.
            if (path.empty()) {
                platform::EmptyKeyTree(store, target);
            } else {
                platform::DeleteKeyTree(store, target);
            }
            return ERROR_SUCCESS;
        });
    });
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                      LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
    return Guarded([&]() -> DWORD {
        if (lpName == nullptr || lpcchName == nullptr) {
            return ERROR_INVALID_PARAMETER;
        }
        KeyHandle handle;
        if (const DWORD error = LookUp(hKey, KEY_ENUMERATE_SUB_KEYS, handle); error != ERROR_SUCCESS) {
            return error;
        }
        std::u16string name;
        const DWORD error =
            WithKey(handle, RegistryAccess::Read, [&](RegistryStore& store, const KeyRef& key) {
                // The names are listed afresh on each call, so an index is only good while the
                // subkeys stay the same. After subkey 0 is deleted, the former subkey 1 answers to
                // index 0, and a loop that deletes as it goes must not advance.
                std::vector<std::u16string> names = platform::SubkeyNames(store, key);
                if (dwIndex >= names.size()) {
                    return ERROR_NO_MORE_ITEMS;
                }
                name = std::move(names[dwIndex]);
                return ERROR_SUCCESS;
            });
        if (error != ERROR_SUCCESS) {
            return error;
        }
        // Copied first, so that a name buffer that is too short leaves the class and time outputs
        // as they were.
        if (const DWORD copied = CopyNameOut(name, lpName, lpcchName); copied != ERROR_SUCCESS) {
            return copied;
        }
        // Must come before the length is zeroed below, because *lpcchClass still holds the class
        // buffer's size here.
        if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0) {
            lpClass[0] = 0;
        }
        if (lpcchClass != nullptr) {
            *lpcchClass = 0;
        }
        if (lpftLastWriteTime != nullptr) {
            *lpftLastWriteTime = FILETIME{};
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return Guarded([&]() -> DWORD {
        // The name buffer and its length are required, while data and type are optional. Data
        // without a size is refused for CopyValueOut's sake.
        if (lpValueName == nullptr || lpcchValueName == nullptr ||
            (lpData != nullptr && lpcbData == nullptr)) {
            return ERROR_INVALID_PARAMETER;
        }
        KeyHandle handle;
        if (const DWORD error = LookUp(hKey, KEY_QUERY_VALUE, handle); error != ERROR_SUCCESS) {
            return error;
        }
        RegistryValue value;
        const DWORD error =
            WithKey(handle, RegistryAccess::Read, [&](RegistryStore& store, const KeyRef& key) {
                const KeyId owner = platform::ValueKey(key);
                // An owner of 0 has no values, so every index is already past the end.
                auto found = owner != 0 ? store.ValueAt(owner, dwIndex) : std::nullopt;
                if (!found) {
                    return ERROR_NO_MORE_ITEMS;
                }
                value = std::move(*found);
                return ERROR_SUCCESS;
            });
        if (error != ERROR_SUCCESS) {
            return error;
        }
        // The name goes first: if it does not fit, type, data and size are left untouched. A data
        // buffer that is too small is noticed only after the name and its length have been
        // written.
        if (const DWORD copied = CopyNameOut(value.name, lpValueName, lpcchValueName);
            copied != ERROR_SUCCESS) {
            return copied;
        }
        return CopyValueOut(value, lpType, lpData, lpcbData);
    });
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         FILETIME* lpftLastWriteTime) {
    return Guarded([&]() -> DWORD {
        KeyHandle handle;
        if (const DWORD error = LookUp(hKey, KEY_QUERY_VALUE, handle); error != ERROR_SUCCESS) {
            return error;
        }
        std::size_t subkeys = 0;
        std::size_t longestSubkey = 0;
        platform::ValueSummary values;
        const DWORD error =
            WithKey(handle, RegistryAccess::Read, [&](RegistryStore& store, const KeyRef& key) {
                // Counting the same list that RegEnumKeyExW indexes keeps the two in step: a count
                // of 2 means indexes 0 and 1 are valid. Subkeys "Ab" and "Setup" give a count of 2
                // and a longest name of 5.
                for (const std::u16string& name : platform::SubkeyNames(store, key)) {
                    ++subkeys;
                    longestSubkey = std::max(longestSubkey, name.size());
                }
                const KeyId owner = platform::ValueKey(key);
                // Without an owner the summary stays as it was constructed.
                if (owner != 0) {
                    values = store.SummarizeValues(owner);
                }
                return ERROR_SUCCESS;
            });
        if (error != ERROR_SUCCESS) {
            return error;
        }
        // Reads the class buffer's size before the table below overwrites *lpcchClass with 0.
        if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0) {
            lpClass[0] = 0;
        }
        // Class and security descriptor lengths are given as 0. Each output is paired with its
        // number so that one loop can skip the null pointers.
        const std::pair<LPDWORD, DWORD> outputs[] = {
            {lpcchClass, 0},
            {lpcSubKeys, static_cast<DWORD>(subkeys)},
            {lpcbMaxSubKeyLen, static_cast<DWORD>(longestSubkey)},
            {lpcbMaxClassLen, 0},
            {lpcValues, values.count},
            {lpcbMaxValueNameLen, values.longestName},
            {lpcbMaxValueLen, values.largestData},
            {lpcbSecurityDescriptor, 0},
        };
        for (const auto& [out, number] : outputs) {
            if (out != nullptr) {
                *out = number;
            }
        }
        if (lpftLastWriteTime != nullptr) {
            *lpftLastWriteTime = FILETIME{};
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCloseKey(HKEY hKey) {
    return Guarded([&]() -> DWORD {
        // Predefined keys are fixed constants that callers may close any number of times, so they
        // are answered before the handle table is asked to remove anything.
        if (hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE) {
            return ERROR_SUCCESS;
        }
        return platform::RemoveKeyHandle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    });
}
