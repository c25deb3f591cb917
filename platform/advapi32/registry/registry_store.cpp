// RegistryStore: the schema of keys and values, and the rows read, written and deleted in the open
// transaction.
#include "platform/advapi32/registry/registry_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include "platform/advapi32/registry/registry_names.h"
#include "platform/core/sqlite_connection.h"

namespace platform {
namespace {

// Key ids are AUTOINCREMENT so that a deleted key's id never comes back. Names are kept as the UTF-16
// bytes given; `fold` is the case-folded form that finds and orders them. Value ids give creation order.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER,
    name BLOB NOT NULL,
    fold BLOB NOT NULL,
    protected INTEGER NOT NULL DEFAULT 0,
    owner INTEGER);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys(parent, fold);
CREATE UNIQUE INDEX IF NOT EXISTS roots_by_name ON keys(fold) WHERE parent IS NULL;
CREATE TABLE IF NOT EXISTS vals (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key INTEGER NOT NULL,
    name BLOB NOT NULL,
    fold BLOB NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS vals_by_name ON vals(key, fold);
CREATE INDEX IF NOT EXISTS vals_in_order ON vals(key, id);
)sql";

// Binds the characters' bytes as they lie in memory, so the length is in bytes: "Software" takes
// 16.
void BindName(SqliteStatement& statement, int index, std::u16string_view name) {
    statement.BindBlob(index, name.data(), name.size() * sizeof(char16_t));
}

} // namespace

void RegistryStore::CreateSchema(sqlite3* db) {
    SqliteExec(db, kSchema);
    // A database made before keys recorded their creator gets the column, empty for its keys.
    SqliteStatement owner(db, "SELECT 1 FROM pragma_table_info('keys') WHERE name = 'owner'");
    // CREATE TABLE IF NOT EXISTS leaves an existing keys table as it is, so the column must be
    // looked for and added on its own. A table just made already has it and is not altered.
    if (!owner.Step()) {
        SqliteExec(db, "ALTER TABLE keys ADD COLUMN owner INTEGER");
    }
}

// Roots are the rows whose parent is NULL. 0 can stand for "not found" because AUTOINCREMENT ids
// start at 1.
KeyId RegistryStore::FindRoot(std::u16string_view tree) {
    SqliteStatement find(db_, "SELECT id FROM keys WHERE parent IS NULL AND fold = ?1");
    find.BindBlob(1, FoldName(tree));
    return find.Step() ? find.Int(0) : 0;
}

// Gives back an existing root, so preparing the same database again adds no second one. The
// separate roots_by_name index backs this up: SQLite treats NULLs as distinct, so keys_by_name
// would let two roots share a name.
KeyId RegistryStore::CreateRoot(std::u16string_view tree) {
    if (const KeyId root = FindRoot(tree); root != 0) {
        return root;
    }
    SqliteStatement insert(
        db_, "INSERT INTO keys(parent, name, fold, owner) VALUES(NULL, ?1, ?2, ?3) RETURNING id");
    BindName(insert, 1, tree);
    insert.BindBlob(2, FoldName(tree)).Bind(3, static_cast<std::int64_t>(::geteuid()));
    // The first step does the insert and stops on the RETURNING row, which holds the new id.
    insert.Step();
    return insert.Int(0);
}

// Matches on the folded name, so "SOFTWARE" finds "Software". A root is not found this way, since
// its NULL parent equals no id.
KeyId RegistryStore::FindChild(KeyId parent, std::u16string_view name) {
    SqliteStatement find(db_, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    find.Bind(1, parent).BindBlob(2, FoldName(name));
    return find.Step() ? find.Int(0) : 0;
}

// Unlike CreateRoot, this does not look for an existing key first. A second child with the same
// folded name breaks the unique index on parent and fold, so call FindChild before, as
// PrepareRegistry does. The parent must exist; the schema has no foreign key to check it.
KeyId RegistryStore::CreateChild(KeyId parent, std::u16string_view name) {
    SqliteStatement insert(db_,
                           "INSERT INTO keys(parent, name, fold, owner) VALUES(?1, ?2, ?3, ?4) RETURNING id");
    insert.Bind(1, parent);
    BindName(insert, 2, name);
    insert.BindBlob(3, FoldName(name)).Bind(4, static_cast<std::int64_t>(::geteuid()));
    insert.Step();
    return insert.Int(0);
}

// Since ids are not reused, a kept id that still exists names the same key it was given for.
bool RegistryStore::Exists(KeyId key) {
    SqliteStatement find(db_, "SELECT 1 FROM keys WHERE id = ?1");
    return find.Bind(1, key).Step();
}

// The walks up and down the tree take each key once (UNION, not UNION ALL): in a damaged file whose
// parent links run in a circle, which the platform never writes, a walk ends instead of growing
// for ever.
KeyId RegistryStore::RootOf(KeyId key) {
    // Collects the key and its ancestors, then picks the one without a parent. In a fresh database
    // MACHINE is 1, Software 2 and Classes 3, so starting from 3 gathers 3, 2 and 1 and answers 1.
    // A missing key, or a chain that reaches no root, gives 0.
    SqliteStatement find(db_, "WITH RECURSIVE up(id, parent) AS (SELECT id, parent FROM keys WHERE id = ?1 "
                              "UNION SELECT keys.id, keys.parent FROM keys JOIN up ON keys.id = up.parent) "
                              "SELECT id FROM up WHERE parent IS NULL");
    return find.Bind(1, key).Step() ? find.Int(0) : 0;
}

// A missing key and a key without a recorded creator both give nullopt. Filtering out NULL keeps
// the latter from being read as uid 0.
std::optional<std::uint32_t> RegistryStore::OwnerOf(KeyId key) {
    SqliteStatement find(db_, "SELECT owner FROM keys WHERE id = ?1 AND owner IS NOT NULL");
    if (!find.Bind(1, key).Step()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(find.Int(0));
}

// A key that does not exist counts as unprotected.
bool RegistryStore::IsProtected(KeyId key) {
    SqliteStatement find(db_, "SELECT protected FROM keys WHERE id = ?1");
    return find.Bind(1, key).Step() && find.Int(0) != 0;
}

// Marks this one row; keys below it keep their own marks. An id without a row changes nothing.
void RegistryStore::SetProtected(KeyId key, bool isProtected) {
    SqliteStatement update(db_, "UPDATE keys SET protected = ?2 WHERE id = ?1");
    update.Bind(1, key).Bind(2, isProtected ? 1 : 0).Run();
}

bool RegistryStore::HasChildren(KeyId key) {
    SqliteStatement find(db_, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    return find.Bind(1, key).Step();
}

// Returns the names as spelled, but ordered by fold. SQLite compares blobs bytewise, so the order
// is the one NameLess gives.
std::vector<std::u16string> RegistryStore::ChildNames(KeyId key) {
    SqliteStatement list(db_, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold");
    list.Bind(1, key);
    std::vector<std::u16string> names;
    while (list.Step()) {
        names.push_back(list.WideBlob(0));
    }
    return names;
}

// The walk starts from the key itself, so its own mark counts as well as those below it.
bool RegistryStore::TreeHasProtected(KeyId key) {
    SqliteStatement find(db_, "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION "
                              "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
                              "SELECT 1 FROM keys WHERE id IN tree AND protected <> 0 LIMIT 1");
    return find.Bind(1, key).Step();
}

// Values must go first. Both statements find the tree through the parent links in keys; once those
// rows were gone, the walk would reach only the key itself and the values of its descendants would
// stay behind.
void RegistryStore::DeleteTree(KeyId key) {
    SqliteStatement values(db_, "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION "
                                "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
                                "DELETE FROM vals WHERE key IN tree");
    values.Bind(1, key).Run();
    SqliteStatement keys(db_, "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION "
                              "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
                              "DELETE FROM keys WHERE id IN tree");
    keys.Bind(1, key).Run();
}

// The two walks start differently: values are deleted from the key itself downwards, keys only
// from its children downwards. The key's own row therefore stays, with its id, owner and protected
// mark.
void RegistryStore::EmptyKey(KeyId key) {
    SqliteStatement values(db_, "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION "
                                "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
                                "DELETE FROM vals WHERE key IN tree");
    values.Bind(1, key).Run();
    SqliteStatement keys(db_, "WITH RECURSIVE tree(id) AS (SELECT id FROM keys WHERE parent = ?1 UNION "
                              "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
                              "DELETE FROM keys WHERE id IN tree");
    keys.Bind(1, key).Run();
}

// The result carries the name as stored, which may differ in case from the one asked for.
std::optional<RegistryValue> RegistryStore::FindValue(KeyId key, std::u16string_view name) {
    SqliteStatement find(db_, "SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2");
    find.Bind(1, key).BindBlob(2, FoldName(name));
    if (!find.Step()) {
        return std::nullopt;
    }
    return RegistryValue{find.WideBlob(0), static_cast<DWORD>(find.Int(1)), find.Blob(2)};
}

// The index counts from 0 in creation order, and nullopt marks the end. Positions shift after a
// deletion: with ids 4, 7 and 9, index 1 is 7, but once 4 is deleted it is 9.
std::optional<RegistryValue> RegistryStore::ValueAt(KeyId key, DWORD index) {
    SqliteStatement find(db_,
                         "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
    find.Bind(1, key).Bind(2, index);
    if (!find.Step()) {
        return std::nullopt;
    }
    return RegistryValue{find.WideBlob(0), static_cast<DWORD>(find.Int(1)), find.Blob(2)};
}

void RegistryStore::SetValue(KeyId key, std::u16string_view name, DWORD type,
                             const std::vector<std::uint8_t>& data) {
    // An existing value keeps its row, and with it its spelling and its place in the order.
    SqliteStatement upsert(db_,
                           "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                           "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.Bind(1, key);
    BindName(upsert, 2, name);
    upsert.BindBlob(3, FoldName(name)).Bind(4, type).BindBlob(5, data).Run();
}

// RETURNING gives a row only if one was deleted, so the first step tells whether the value
// existed.
bool RegistryStore::DeleteValue(KeyId key, std::u16string_view name) {
    SqliteStatement remove(db_, "DELETE FROM vals WHERE key = ?1 AND fold = ?2 RETURNING 1");
    remove.Bind(1, key).BindBlob(2, FoldName(name));
    const bool removed = remove.Step();
    remove.Run();
    return removed;
}

// The length of a blob is in bytes, so the longest name is halved to count WCHARs: "Path" is 8
// bytes and gives 4. Data stays in bytes. An aggregate gives one row even for a key without
// values, so the step needs no check; both maxima are then NULL, which SQLite reads as the integer
// 0.
ValueSummary RegistryStore::SummarizeValues(KeyId key) {
    SqliteStatement sum(db_,
                        "SELECT count(*), max(length(name)), max(length(data)) FROM vals WHERE key = ?1");
    sum.Bind(1, key).Step();
    return ValueSummary{static_cast<DWORD>(sum.Int(0)), static_cast<DWORD>(sum.Int(1) / 2),
                        static_cast<DWORD>(sum.Int(2))};
}

} // namespace platform
