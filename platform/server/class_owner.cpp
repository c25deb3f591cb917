// MayServeClass: the account that registered a COM class, or root.
#include "platform/server/class_owner.h"

#include <optional>
#include <string_view>

#include "platform/advapi32/registry/registry_connection.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform::server {
namespace {

// The key that registers the class in the tree, or 0.
KeyId RegistrationKey(RegistryStore& store, std::u16string_view tree, const std::u16string& clsid) {
    KeyId key = store.FindRoot(tree);
    // Each pass first tests the key the pass before it found, so a missing level returns 0 and is
    // never used as a parent. The last name's result is tested after the loop.
    for (std::u16string_view name : {std::u16string_view(u"Software"), std::u16string_view(u"Classes"),
                                     std::u16string_view(u"CLSID"), std::u16string_view(clsid)}) {
        if (key == 0) {
            return 0;
        }
        key = store.FindChild(key, name);
    }
    if (key == 0) {
        return 0;
    }
    // The subkey's owner counts when the subkey exists, since it may differ from the class key's.
    const KeyId server = store.FindChild(key, u"LocalServer32");
    return server != 0 ? server : key;
}

} // namespace

DWORD MayServeClass(const Account& account, const std::u16string& clsid) {
    if (account.IsLocalSystem()) {
        return ERROR_SUCCESS;
    }
    std::optional<std::uint32_t> owner;
    bool registered = false;
    const std::u16string userTree = Utf8ToUtf16("USER\\" + std::to_string(account.uid));
    const DWORD read = RunRegistryTransaction(RegistryAccess::Read, [&](RegistryStore& store) {
        KeyId key = RegistrationKey(store, kMachineTree, clsid);
        if (key == 0) {
            key = RegistrationKey(store, userTree, clsid);
        }
        // Kept apart from the owner: a key without a recorded owner is registered and ends in a
        // denial, while no key at all ends in success.
        registered = key != 0;
        owner = registered ? store.OwnerOf(key) : std::nullopt;
        return ERROR_SUCCESS;
    });
    // Must come before the test below: a failed read can leave registered false, which would pass
    // as a class registered nowhere.
    if (read != ERROR_SUCCESS) {
        return ERROR_ACCESS_DENIED;
    }
    if (!registered) {
        return ERROR_SUCCESS;
    }
    return owner && *owner == account.uid ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

} // namespace platform::server
