// Registering a parsed script's keys and values, and unregistering them, under the root each block names.
#include "platform/atl/rgs_apply.h"

#include <string>

#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/registry/registry_text.h"
#include "platform/ole32/com_errors.h"
#include "platform/ole32/registry_tree.h"

namespace platform {
namespace {

// Applies a parsed script tree to the registry, or takes it out again, by walking each root block
// recursively. Each key is opened relative to its parent's handle and closed once its children are
// done. Registration goes from parent to child and stops at the first failure; unregistration
// handles children before their parent, carries on after failures and remembers the first one.
// Both directions get their root from the same helper and give it back through its counterpart.
constexpr REGSAM kKeyAccess = KEY_READ | KEY_WRITE;

// A status of 0 becomes S_OK, and a Win32 error goes into the low word: 5 (access denied) becomes
// 0x80070005.
HRESULT FromStatus(LSTATUS status) {
    return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

// The key a root block stands for, opened (or, for registration, made) for the caller to close.
LSTATUS OpenRoot(RgsRoot root, bool perUser, bool create, HKEY& key) {
    key = nullptr;
    switch (root) {
    case RgsRoot::LocalMachine:
        key = HKEY_LOCAL_MACHINE;
        return ERROR_SUCCESS;
    case RgsRoot::CurrentUser:
        key = HKEY_CURRENT_USER;
        return ERROR_SUCCESS;
    case RgsRoot::ClassesRoot:
        break;
    }
    // Only the classes root depends on perUser. Unregistration passes create as false, so that
    // removing a script does not ask for the root to be made.
    return OpenClassesKey(perUser, create, key);
}

LSTATUS SetValue(HKEY key, const char16_t* name, const RgsValue& value) {
    if (value.type == REG_DWORD) {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.number),
                              sizeof(value.number));
    }
    return WriteRegistryString(key, name, value.text);
}

HRESULT RegisterItems(HKEY parent, const std::vector<RgsItem>& items);

HRESULT RegisterItem(HKEY parent, const RgsItem& item) {
    if (item.isValue) {
        return FromStatus(SetValue(parent, item.name.c_str(), item.value));
    }
    if (item.rule == RgsKeyRule::ForceRemove) {
        // Deleting the tree first keeps old values and subkeys from surviving into the new
        // registration. On a first registration the key does not exist yet, so
        // ERROR_FILE_NOT_FOUND is accepted.
        const LSTATUS deleted = RegDeleteTreeW(parent, item.name.c_str());
        if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) {
            return FromStatus(deleted);
        }
    }
    HKEY key = nullptr;
    // An existing key is opened, not emptied, so without ForceRemove the values and subkeys it
    // already has stay beside the script's own.
    if (const LSTATUS status = RegCreateKeyExW(parent, item.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               kKeyAccess, nullptr, &key, nullptr);
        status != ERROR_SUCCESS) {
        return FromStatus(status);
    }
    HRESULT hr = S_OK;
    if (item.hasValue) {
        // A null name writes the key's default value.
        hr = FromStatus(SetValue(key, nullptr, item.value));
    }
    if (SUCCEEDED(hr)) {
        hr = RegisterItems(key, item.children);
    }
    // Reached on success and on failure alike, so the handle is closed before the result is
    // returned.
    RegCloseKey(key);
    return hr;
}

HRESULT RegisterItems(HKEY parent, const std::vector<RgsItem>& items) {
    for (const RgsItem& item : items) {
        if (const HRESULT hr = RegisterItem(parent, item); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

// Missing keys and values are what unregistration wants: not a failure.
HRESULT Tolerated(LSTATUS status) {
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : FromStatus(status);
}

// Lets a walk go on after an error while still reporting the earliest one; later failures do not
// overwrite it.
void KeepFirstFailure(HRESULT& first, HRESULT hr) {
    if (SUCCEEDED(first) && FAILED(hr)) {
        first = hr;
    }
}

HRESULT UnregisterItems(HKEY parent, const std::vector<RgsItem>& items);

HRESULT UnregisterItem(HKEY parent, const RgsItem& item) {
    if (item.isValue) {
        return Tolerated(RegDeleteValueW(parent, item.name.c_str()));
    }
    if (item.rule == RgsKeyRule::ForceRemove) {
        // The whole tree goes at once, so the script's child items are not visited, and subkeys
        // the script does not name go too.
        return Tolerated(RegDeleteTreeW(parent, item.name.c_str()));
    }
    HKEY key = nullptr;
    if (const LSTATUS status = RegOpenKeyExW(parent, item.name.c_str(), 0, kKeyAccess, &key);
        status != ERROR_SUCCESS) {
        // If the key is already gone there is nothing below it to remove, so the item counts as
        // done.
        return Tolerated(status);
    }
    // The children must go before the subkeys are counted: the count then shows only what is left
    // over, and RegDeleteKeyW refuses a key that still has subkeys.
    HRESULT hr = UnregisterItems(key, item.children);
    DWORD subkeys = 0;
    const LSTATUS counted = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr);
    // Closed before the deletion below, since a deleted key only disappears when its last handle
    // is closed.
    RegCloseKey(key);
    if (item.rule == RgsKeyRule::NoRemove) {
        return hr;
    }
    // Without a count it is unknown whether subkeys remain, so the key is kept and the error
    // reported unless a child failed earlier.
    if (counted != ERROR_SUCCESS) {
        KeepFirstFailure(hr, FromStatus(counted));
        return hr;
    }
    // A key that still holds someone else's subkeys stays.
    if (subkeys == 0) {
        // Deleting the key also removes its values, including the default value and any the script
        // did not write.
        KeepFirstFailure(hr, Tolerated(RegDeleteKeyW(parent, item.name.c_str())));
    }
    return hr;
}

HRESULT UnregisterItems(HKEY parent, const std::vector<RgsItem>& items) {
    HRESULT first = S_OK;
    for (const RgsItem& item : items) {
        KeepFirstFailure(first, UnregisterItem(parent, item));
    }
    return first;
}

void CloseRoot(HKEY key) {
    // OpenRoot hands out the two predefined handles without opening anything, so only the classes
    // key has to be given back.
    if (key != HKEY_LOCAL_MACHINE && key != HKEY_CURRENT_USER) {
        CloseClassesKey(key);
    }
}

} // namespace

// A failure does not undo earlier work: blocks and items already written stay in the registry.
HRESULT RegisterRgsScript(const std::vector<RgsRootBlock>& blocks, bool perUser) {
    for (const RgsRootBlock& block : blocks) {
        HKEY root = nullptr;
        if (const LSTATUS status = OpenRoot(block.root, perUser, true, root); status != ERROR_SUCCESS) {
            return FromStatus(status);
        }
        const HRESULT hr = RegisterItems(root, block.items);
        CloseRoot(root);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

HRESULT UnregisterRgsScript(const std::vector<RgsRootBlock>& blocks, bool perUser) {
    HRESULT first = S_OK;
    for (const RgsRootBlock& block : blocks) {
        HKEY root = nullptr;
        if (const LSTATUS status = OpenRoot(block.root, perUser, false, root); status != ERROR_SUCCESS) {
            // A root that does not exist holds nothing to unregister and is passed over; any other
            // error is kept while the next blocks are still tried.
            KeepFirstFailure(first, Tolerated(status));
            continue;
        }
        KeepFirstFailure(first, UnregisterItems(root, block.items));
        CloseRoot(root);
    }
    return first;
}

} // namespace platform
