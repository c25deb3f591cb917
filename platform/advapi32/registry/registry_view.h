// Walking keys as handles see them: plain keys of one tree, and the merged HKEY_CLASSES_ROOT view of
// HKCU\Software\Classes over HKLM\Software\Classes. All of it runs inside one registry transaction.
//
// The merged view follows Windows: a key that exists in the user's tree hides the machine's key of the
// same path for its values; subkeys are the union of both sides; a new key goes to the machine's side
// unless its parent exists only on the user's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/advapi32/registry/registry_connection.h"
#include "platform/advapi32/registry/registry_handles.h"

namespace platform {

// The rows a handle names now. Predefined keys are looked up again (and, for writes, the keys they stand
// on made again); other handles answer ERROR_INVALID_HANDLE when they belong to another database and
// ERROR_KEY_DELETED when their key is gone.
DWORD BindKey(RegistryStore& store, const KeyHandle& handle, RegistryAccess access, KeyRef& bound);

// Keys of HKEY_LOCAL_MACHINE are written only by an elevated administrator (administrator_kind.h):
// ERROR_SUCCESS when this process may write the key (0: nothing to write), ERROR_ACCESS_DENIED
// otherwise. HKEY_CURRENT_USER is each user's own and always writable by its user.
DWORD MayWriteKey(RegistryStore& store, KeyId key);
// The same for every row the ref names (a merged key may stand on both trees).
DWORD MayWriteKeys(RegistryStore& store, const KeyRef& ref);
// The same for a handle opened with rights that write: refused on a plain machine key, as Windows
// refuses a standard user's handle for writing under HKEY_LOCAL_MACHINE. Merged keys are checked
// when they are written.
DWORD MayOpenForWriting(RegistryStore& store, const KeyRef& ref, REGSAM desired);

bool IsProtectedKey(RegistryStore& store, const KeyRef& ref);
bool TreeHasProtectedKey(RegistryStore& store, const KeyRef& ref);
// Whether the ref is a predefined key, which is never deleted.
inline bool IsPredefinedKey(const KeyRef& ref) {
    return ref.predefined != PredefinedKey::None;
}

std::optional<KeyRef> FindSubkey(RegistryStore& store, const KeyRef& parent, std::u16string_view name);
// The subkey, made when it is missing.
KeyRef MakeSubkey(RegistryStore& store, const KeyRef& parent, std::u16string_view name);
std::vector<std::u16string> SubkeyNames(RegistryStore& store, const KeyRef& ref);
bool HasSubkeys(RegistryStore& store, const KeyRef& ref);

// The key whose values the handle reads and writes; 0 for an empty predefined tree.
KeyId ValueKey(const KeyRef& ref);

// Removes the key and everything below it, on both sides of the merged view.
void DeleteKeyTree(RegistryStore& store, const KeyRef& ref);
// Removes everything below the key and its values.
void EmptyKeyTree(RegistryStore& store, const KeyRef& ref);

// Follows the path below base. A missing key gives ERROR_FILE_NOT_FOUND, a protected final key
// ERROR_ACCESS_DENIED.
DWORD OpenKeyPath(RegistryStore& store, const KeyRef& base, const std::vector<std::u16string>& path,
                  KeyRef& result);

// As OpenKeyPath, making missing keys; created tells whether the final key is new. A key cannot be made
// below a protected key, and a name longer than 255 WCHARs gives ERROR_INVALID_PARAMETER.
DWORD CreateKeyPath(RegistryStore& store, const KeyRef& base, const std::vector<std::u16string>& path,
                    KeyRef& result, bool& created);

} // namespace platform
