// The rows of the registry database: keys (a tree with one root per tree name) and their values. Every
// operation runs inside the transaction that RunRegistryTransaction opened; none checks access. Each key
// records the effective uid of the process that made it, as a Windows key has an owner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/types.h"

struct sqlite3;

namespace platform {

// A key's row id. Ids are never reused, so a handle to a deleted key cannot reach a later key.
using KeyId = std::int64_t;

struct RegistryValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<std::uint8_t> data;
};

struct ValueSummary {
    DWORD count = 0;
    DWORD longestName = 0; // WCHARs
    DWORD largestData = 0; // bytes
};

class RegistryStore {
public:
    // The tables, made once for the database.
    static void CreateSchema(sqlite3* db);

    RegistryStore(sqlite3* db, std::uint64_t generation) : db_(db), generation_(generation) {}

    // Which of this process's databases the store works on; it changes when the process turns to another
    // prefix, and a handle made under one database is no handle under another.
    std::uint64_t generation() const { return generation_; }

    // The root of a tree ("MACHINE", "USER\<uid>"), or 0 when it does not exist yet.
    KeyId FindRoot(std::u16string_view tree);
    KeyId CreateRoot(std::u16string_view tree);

    // 0 when parent has no such child.
    KeyId FindChild(KeyId parent, std::u16string_view name);
    KeyId CreateChild(KeyId parent, std::u16string_view name);

    bool Exists(KeyId key);
    // The root of the tree that holds the key; 0 for a key that does not exist.
    KeyId RootOf(KeyId key);
    // The uid that made the key; none for a key that does not exist or predates owners.
    std::optional<std::uint32_t> OwnerOf(KeyId key);
    bool IsProtected(KeyId key);
    void SetProtected(KeyId key, bool isProtected);
    bool HasChildren(KeyId key);
    // The subkey names in enumeration order.
    std::vector<std::u16string> ChildNames(KeyId key);
    // Whether the key or any key below it is protected.
    bool TreeHasProtected(KeyId key);
    // Removes the key with all keys and values below it.
    void DeleteTree(KeyId key);
    // Removes everything below the key and its values, and keeps the key.
    void EmptyKey(KeyId key);

    std::optional<RegistryValue> FindValue(KeyId key, std::u16string_view name);
    // The value at index in creation order.
    std::optional<RegistryValue> ValueAt(KeyId key, DWORD index);
    void SetValue(KeyId key, std::u16string_view name, DWORD type, const std::vector<std::uint8_t>& data);
    // False when there was no such value.
    bool DeleteValue(KeyId key, std::u16string_view name);
    ValueSummary SummarizeValues(KeyId key);

private:
    sqlite3* db_;
    std::uint64_t generation_;
};

} // namespace platform
