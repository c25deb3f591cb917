// The registry's database of the prefix, its schema and skeleton made on first use, and the current user's
// tree name.
#include "platform/advapi32/registry/registry_connection.h"

#include <unistd.h>

#include <string>

#include "platform/core/sqlite_connection.h"
#include "platform/text/unicode.h"

namespace platform {
namespace {

// The tables, and the skeleton that the predefined keys stand on.
void PrepareRegistry(sqlite3* db, PrefixDatabase::Generation generation) {
    RegistryStore::CreateSchema(db);
    RegistryStore store(db, generation);
    for (const std::u16string& tree : {std::u16string(kMachineTree), CurrentUserTree()}) {
        KeyId key = store.CreateRoot(tree);
        for (std::u16string_view name : {u"Software", u"Classes"}) {
            const KeyId child = store.FindChild(key, name);
            key = child != 0 ? child : store.CreateChild(key, name);
        }
    }
}

const PrefixDatabase& RegistryDatabase() {
    static const PrefixDatabase database("registry.db", "the registry", PrepareRegistry);
    return database;
}

} // namespace

std::u16string CurrentUserTree() {
    return Utf8ToUtf16("USER\\" + std::to_string(::geteuid()));
}

DWORD RunRegistryTransaction(RegistryAccess access, const std::function<DWORD(RegistryStore&)>& body) {
    return RegistryDatabase().Run(access, [&](sqlite3* db, PrefixDatabase::Generation generation) {
        RegistryStore store(db, generation);
        return body(store);
    });
}

} // namespace platform
