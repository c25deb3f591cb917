// Resolving predefined keys and walking subkeys and values, in plain trees and in the merged classes view.
#include "platform/advapi32/registry/registry_view.h"

#include "platform/advapi32/administrator_kind.h"
#include "platform/advapi32/registry/registry_names.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Turns handles into database rows and walks paths from them. A KeyRef is either plain, with its
// row in key, or merged (classes set), with one row per side in user and machine. An id of 0 means
// there is no row there, and the lookups carry it along as absent. BindKey comes first and gives
// the ref for the current database; path walks, value lookups and deletes then work on that ref.
// No state is kept here between calls.
constexpr std::u16string_view kClassesPath[] = {u"Software", u"Classes"};

KeyId FindOrMakeRoot(RegistryStore& store, std::u16string_view tree, bool make) {
    return make ? store.CreateRoot(tree) : store.FindRoot(tree);
}

// A parent of 0 answers 0 even when make is set, so a chain of calls needs no check between its
// steps. The lookup comes before the creation so that an existing child is reused.
KeyId FindOrMakeChild(RegistryStore& store, KeyId parent, std::u16string_view name, bool make) {
    if (parent == 0) {
        return 0;
    }
    const KeyId child = store.FindChild(parent, name);
    if (child != 0 || !make) {
        return child;
    }
    return store.CreateChild(parent, name);
}

// Without make, a tree that lacks Software gives 0 in the first round, and the second round passes
// that 0 on.
KeyId ClassesKey(RegistryStore& store, std::u16string_view tree, bool make) {
    KeyId key = FindOrMakeRoot(store, tree, make);
    for (std::u16string_view name : kClassesPath) {
        key = FindOrMakeChild(store, key, name, make);
    }
    return key;
}

KeyRef ResolvePredefined(RegistryStore& store, PredefinedKey predefined, bool make) {
    KeyRef ref;
    ref.predefined = predefined;
    switch (predefined) {
    case PredefinedKey::LocalMachine:
        ref.key = FindOrMakeRoot(store, kMachineTree, make);
        break;
    case PredefinedKey::CurrentUser:
        ref.key = FindOrMakeRoot(store, CurrentUserTree(), make);
        break;
    case PredefinedKey::ClassesRoot:
        ref.classes = true;
        ref.user = ClassesKey(store, CurrentUserTree(), make);
        ref.machine = ClassesKey(store, kMachineTree, make);
        break;
    case PredefinedKey::None:
        break;
    }
    return ref;
}

// A merged ref dies with either of its rows: bound as user 5 and machine 9, it is dead once 5 is
// deleted, although 9 remains. A side that was 0 at binding is not looked up again.
bool IsAlive(RegistryStore& store, const KeyRef& ref) {
    if (!ref.classes) {
        return store.Exists(ref.key);
    }
    return (ref.user == 0 || store.Exists(ref.user)) && (ref.machine == 0 || store.Exists(ref.machine));
}

KeyRef PlainKey(KeyId key) {
    KeyRef ref;
    ref.key = key;
    return ref;
}

KeyRef ClassesKeyPair(KeyId user, KeyId machine) {
    KeyRef ref;
    ref.classes = true;
    ref.user = user;
    ref.machine = machine;
    return ref;
}

// Both lists must already be sorted by NameLess, as the merge only compares their heads. User {a},
// {C} and machine {A}, {B} give {a}, {B}, {C}: the first pair ties, {B} precedes {C}, and {C} is
// left over.
std::vector<std::u16string> MergeNames(std::vector<std::u16string> user,
                                       std::vector<std::u16string> machine) {
    std::vector<std::u16string> merged;
    merged.reserve(user.size() + machine.size());
    std::size_t u = 0;
    std::size_t m = 0;
    while (u < user.size() || m < machine.size()) {
        // The test for an exhausted list stands before the comparison, which would otherwise index
        // past the end.
        if (m == machine.size() || (u < user.size() && NameLess(user[u], machine[m]))) {
            merged.push_back(std::move(user[u++]));
        } else if (u == user.size() || NameLess(machine[m], user[u])) {
            merged.push_back(std::move(machine[m++]));
        } else {
            // The same key on both sides: the user's spelling shows.
            merged.push_back(std::move(user[u++]));
            // The machine's twin is skipped too, or the name would be enumerated and counted
            // twice.
            ++m;
        }
    }
    return merged;
}

} // namespace

DWORD BindKey(RegistryStore& store, const KeyHandle& handle, RegistryAccess access, KeyRef& bound) {
    if (IsPredefinedKey(handle.ref)) {
        bound = ResolvePredefined(store, handle.ref.predefined, access == RegistryAccess::Write);
        return ERROR_SUCCESS;
    }
    // Row ids mean something only within one database, so this check precedes IsAlive: the same
    // number could name an unrelated key in another one. Predefined keys skip both checks because
    // they are resolved by name on each call.
    if (handle.generation != store.generation()) {
        return ERROR_INVALID_HANDLE;
    }
    if (!IsAlive(store, handle.ref)) {
        return ERROR_KEY_DELETED;
    }
    bound = handle.ref;
    return ERROR_SUCCESS;
}

DWORD MayWriteKey(RegistryStore& store, KeyId key) {
    if (key == 0 || store.RootOf(key) != store.FindRoot(kMachineTree)) {
        return ERROR_SUCCESS;
    }
    return ProcessAdministratorKind() == AdministratorKind::Elevated ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Needs no test for the kind of ref, since MayWriteKey passes an id of 0. One refused row refuses
// the whole ref.
DWORD MayWriteKeys(RegistryStore& store, const KeyRef& ref) {
    for (const KeyId key : {ref.key, ref.user, ref.machine}) {
        if (const DWORD error = MayWriteKey(store, key); error != ERROR_SUCCESS) {
            return error;
        }
    }
    return ERROR_SUCCESS;
}

// One writing bit is enough to need the check. KEY_READ has none of them, so a read-only open of a
// machine key passes for every user.
DWORD MayOpenForWriting(RegistryStore& store, const KeyRef& ref, REGSAM desired) {
    constexpr REGSAM kWritingRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE |
                                      WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    if ((desired & kWritingRights) == 0 || ref.classes) {
        return ERROR_SUCCESS;
    }
    return MayWriteKey(store, ref.key);
}

// For a merged key, protection on either side counts, even when the user's key hides the
// machine's.
bool IsProtectedKey(RegistryStore& store, const KeyRef& ref) {
    if (!ref.classes) {
        return ref.key != 0 && store.IsProtected(ref.key);
    }
    return (ref.user != 0 && store.IsProtected(ref.user)) ||
           (ref.machine != 0 && store.IsProtected(ref.machine));
}

bool TreeHasProtectedKey(RegistryStore& store, const KeyRef& ref) {
    if (!ref.classes) {
        return ref.key != 0 && store.TreeHasProtected(ref.key);
    }
    return (ref.user != 0 && store.TreeHasProtected(ref.user)) ||
           (ref.machine != 0 && store.TreeHasProtected(ref.machine));
}

// Both sides are walked independently. A side that has no such child becomes 0 and stays 0 for all
// deeper names.
std::optional<KeyRef> FindSubkey(RegistryStore& store, const KeyRef& parent, std::u16string_view name) {
    if (!parent.classes) {
        const KeyId child = FindOrMakeChild(store, parent.key, name, false);
        return child != 0 ? std::optional<KeyRef>(PlainKey(child)) : std::nullopt;
    }
    const KeyId user = FindOrMakeChild(store, parent.user, name, false);
    const KeyId machine = FindOrMakeChild(store, parent.machine, name, false);
    if (user == 0 && machine == 0) {
        return std::nullopt;
    }
    return ClassesKeyPair(user, machine);
}

// The parent needs a real row, since its id goes to CreateChild unchecked. Binding with Write
// access makes the rows of predefined keys.
KeyRef MakeSubkey(RegistryStore& store, const KeyRef& parent, std::u16string_view name) {
    if (auto found = FindSubkey(store, parent, name)) {
        return *found;
    }
    if (!parent.classes) {
        return PlainKey(store.CreateChild(parent.key, name));
    }
    // With parent rows user 4 and machine 7, the child is made under 7 and the user's side of the
    // result is 0, so its values go to the machine's row as well.
    if (parent.machine != 0) {
        return ClassesKeyPair(0, store.CreateChild(parent.machine, name));
    }
    return ClassesKeyPair(store.CreateChild(parent.user, name), 0);
}

std::vector<std::u16string> SubkeyNames(RegistryStore& store, const KeyRef& ref) {
    if (!ref.classes) {
        return ref.key != 0 ? store.ChildNames(ref.key) : std::vector<std::u16string>();
    }
    std::vector<std::u16string> user =
        ref.user != 0 ? store.ChildNames(ref.user) : std::vector<std::u16string>();
    std::vector<std::u16string> machine =
        ref.machine != 0 ? store.ChildNames(ref.machine) : std::vector<std::u16string>();
    return MergeNames(std::move(user), std::move(machine));
}

bool HasSubkeys(RegistryStore& store, const KeyRef& ref) {
    if (!ref.classes) {
        return ref.key != 0 && store.HasChildren(ref.key);
    }
    return (ref.user != 0 && store.HasChildren(ref.user)) ||
           (ref.machine != 0 && store.HasChildren(ref.machine));
}

// Values are never merged: with user 5 and machine 9 the answer is 5, even if key 5 holds no
// values. Only with user 0 is it 9.
KeyId ValueKey(const KeyRef& ref) {
    if (!ref.classes) {
        return ref.key;
    }
    return ref.user != 0 ? ref.user : ref.machine;
}

// Both rows must go; if only the user's were deleted, the machine's key would show through in its
// place.
void DeleteKeyTree(RegistryStore& store, const KeyRef& ref) {
    for (KeyId key : {ref.key, ref.user, ref.machine}) {
        if (key != 0) {
            store.DeleteTree(key);
        }
    }
}

// The rows themselves stay, so handles bound to them remain alive.
void EmptyKeyTree(RegistryStore& store, const KeyRef& ref) {
    for (KeyId key : {ref.key, ref.user, ref.machine}) {
        if (key != 0) {
            store.EmptyKey(key);
        }
    }
}

DWORD OpenKeyPath(RegistryStore& store, const KeyRef& base, const std::vector<std::u16string>& path,
                  KeyRef& result) {
    KeyRef current = base;
    for (const std::u16string& name : path) {
        auto child = FindSubkey(store, current, name);
        if (!child) {
            return ERROR_FILE_NOT_FOUND;
        }
        current = *child;
    }
    // Only the final key is tested, so a path may pass through a protected key to one below it. An
    // empty path yields base untested.
    if (!path.empty() && IsProtectedKey(store, current)) {
        return ERROR_ACCESS_DENIED;
    }
    result = current;
    return ERROR_SUCCESS;
}

// result is set only on success. Keys already made for earlier names are not removed here when a
// later name fails.
DWORD CreateKeyPath(RegistryStore& store, const KeyRef& base, const std::vector<std::u16string>& path,
                    KeyRef& result, bool& created) {
    KeyRef current = base;
    created = false;
    for (const std::u16string& name : path) {
        if (name.size() > kMaxKeyNameLength) {
            return ERROR_INVALID_PARAMETER;
        }
        if (auto child = FindSubkey(store, current, name)) {
            current = *child;
            created = false;
            continue;
        }
        // Protection of the parent matters only once a child is missing; existing children are
        // walked through without this check.
        if (IsProtectedKey(store, current)) {
            return ERROR_ACCESS_DENIED;
        }
        // The new key goes where MakeSubkey puts it: the machine's side of a merged key when it has one.
        const KeyId parent = !current.classes       ? current.key
                             : current.machine != 0 ? current.machine
                                                    : current.user;
        // Only the row that will receive the child is checked. A merged parent with no machine row
        // therefore lets a standard user create below it.
        if (const DWORD error = MayWriteKey(store, parent); error != ERROR_SUCCESS) {
            return error;
        }
        current = MakeSubkey(store, current, name);
        created = true;
    }
    // A key made just now is exempt, as its parent passed the check above. An existing final key
    // is refused as in OpenKeyPath.
    if (!created && !path.empty() && IsProtectedKey(store, current)) {
        return ERROR_ACCESS_DENIED;
    }
    result = current;
    return ERROR_SUCCESS;
}

} // namespace platform
