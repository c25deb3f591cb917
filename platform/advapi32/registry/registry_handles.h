// The process's table of open key handles. An HKEY names an entry here; the predefined keys need none.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/registry/registry_store.h"

namespace platform {

enum class PredefinedKey { None, ClassesRoot, CurrentUser, LocalMachine };

// A key as a handle names it. A predefined key is found again on every call. A plain key is one row of
// the store. A key reached through HKEY_CLASSES_ROOT is the pair of keys of the same path under the
// user's and the machine's classes key; either side may be missing (0), not both.
struct KeyRef {
    PredefinedKey predefined = PredefinedKey::None;
    bool classes = false;
    KeyId key = 0;     // plain key
    KeyId user = 0;    // classes view: the user's side
    KeyId machine = 0; // classes view: the machine's side
};

struct KeyHandle {
    KeyRef ref;
    REGSAM access = 0;
    // The connection generation the key ids belong to (see RegistryStore::generation).
    std::uint64_t generation = 0;
};

// Predefined keys answer with full access; closed or unknown handles with nothing.
std::optional<KeyHandle> LookUpKeyHandle(HKEY key);
HKEY AddKeyHandle(const KeyHandle& handle);
// False when the handle was not open.
bool RemoveKeyHandle(HKEY key);

// The rights a handle gets for what was asked: generic rights and MAXIMUM_ALLOWED become key rights, the
// view flags are dropped.
REGSAM GrantedAccess(REGSAM desired);

} // namespace platform
