// The resource tables the modules register, and FindResourceW, LoadResource, SizeofResource and LockResource
// over them.
#include "platform/kernel32/loader/resources.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/entry_guard.h"
#include "platform/kernel32/loader/module_image.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Keeps, for each module handle, the resource tables registered from inside that module, and
// answers lookups by walking them. Registration finds the owning module from the table's own
// address; FindResourceW then hands out the address of the matching ResourceEntry as an HRSRC.
// LoadResource and SizeofResource turn that handle back into an entry, but only if a table
// registered for the same module covers it. One mutex guards the map and it is not recursive, so a
// helper that expects the lock to be held must not take it again.
struct Table {
    const ResourceEntry* entries;
    std::size_t count;
};

// Never destroyed: modules withdraw their tables from static destructors, in any order.
std::mutex& TablesLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<HMODULE, std::vector<Table>>& Tables() {
    static auto* tables = new std::map<HMODULE, std::vector<Table>>;
    return *tables;
}

// A type or name as the caller gave it: a number, or a text ("#123" is the number 123).
struct ResourceKey {
    WORD id = 0;
    std::u16string_view name;
};

// Zero is not a valid id, so it yields no key, and FindResourceW treats a missing key as one that
// matches nothing.
std::optional<ResourceKey> KeyOf(LPCWSTR value) {
    if (IS_INTRESOURCE(value)) {
        const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(value));
        if (id == 0) {
            return std::nullopt;
        }
        return ResourceKey{id, {}};
    }
    const std::u16string_view text(value);
    // The text counts as a number only when decimal digits alone follow the '#' and the value lies
    // in 1 to 65535. "#110" gives the id 110, while "#", "#0", "#12a" and "#70000" stay texts and
    // are compared whole, '#' included.
    if (text.size() > 1 && text[0] == u'#') {
        unsigned number = 0;
        for (const char16_t c : text.substr(1)) {
            // The range is tested before each multiplication, so number never exceeds 65535 * 10 +
            // 9 = 655359 and cannot wrap, however many digits follow.
            if (c < u'0' || c > u'9' || number > 0xFFFF) {
                return ResourceKey{0, text};
            }
            number = number * 10 + static_cast<unsigned>(c - u'0');
        }
        if (number > 0 && number <= 0xFFFF) {
            return ResourceKey{static_cast<WORD>(number), {}};
        }
    }
    return ResourceKey{0, text};
}

// An id key can match only an entry without a text, and a text key only an entry with one, so the
// number 110 never matches an entry named "110".
bool Matches(const ResourceKey& key, WORD id, const char16_t* name) {
    if (key.id != 0) {
        return name == nullptr && id == key.id;
    }
    return name != nullptr && EqualsNoCase(key.name, std::u16string_view(name));
}

HMODULE ModuleOf(HMODULE hModule) {
    return hModule != nullptr ? hModule : ExecutableImage();
}

// Whether the entry belongs to one of the module's tables. The caller holds the lock.
bool BelongsTo(HMODULE module, const ResourceEntry* entry) {
    const auto found = Tables().find(module);
    if (found == Tables().end()) {
        return false;
    }
    // The handle may hold any address, so it is compared as an integer and not read through. The
    // remainder test accepts only the start of an entry: with 48-byte entries and a count of 2,
    // the offsets 0 and 48 pass, while 8 and 96 do not.
    const auto address = reinterpret_cast<std::uintptr_t>(entry);
    for (const Table& table : found->second) {
        const auto first = reinterpret_cast<std::uintptr_t>(table.entries);
        if (address >= first && address < first + table.count * sizeof(ResourceEntry) &&
            (address - first) % sizeof(ResourceEntry) == 0) {
            return true;
        }
    }
    return false;
}

const ResourceEntry* CheckedEntry(HMODULE hModule, HRSRC hResInfo) {
    const auto* entry = reinterpret_cast<const ResourceEntry*>(hResInfo);
    std::lock_guard<std::mutex> guard(TablesLock());
    if (entry == nullptr || !BelongsTo(ModuleOf(hModule), entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return entry;
}

} // namespace

void RegisterModuleResources(const ResourceEntry* entries, std::size_t count) {
    const HMODULE module = ImageContaining(entries);
    // An empty table is not recorded, so a module that registers nothing else still counts as one
    // without resources.
    if (module == nullptr || entries == nullptr || count == 0) {
        return;
    }
    std::lock_guard<std::mutex> guard(TablesLock());
    Tables()[module].push_back({entries, count});
}

// The table is found by its address across all modules, so its image need not be looked up again
// during unloading. A table that was never recorded is passed over silently.
void WithdrawModuleResources(const ResourceEntry* entries) {
    std::lock_guard<std::mutex> guard(TablesLock());
    for (auto it = Tables().begin(); it != Tables().end(); ++it) {
        auto& tables = it->second;
        for (auto table = tables.begin(); table != tables.end(); ++table) {
            if (table->entries == entries) {
                tables.erase(table);
                if (tables.empty()) {
                    // Dropping the empty list makes later lookups report that the module has no
                    // resources. It also invalidates both iterators and the tables reference, so
                    // the function must return without touching them.
                    Tables().erase(it);
                }
                return;
            }
        }
    }
}

} // namespace platform

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    return platform::GuardLastError(nullptr, [&]() -> HRSRC {
        const HMODULE module = platform::ModuleOf(hModule);
        const auto type = lpType != nullptr ? platform::KeyOf(lpType) : std::nullopt;
        const auto name = lpName != nullptr ? platform::KeyOf(lpName) : std::nullopt;
        std::lock_guard<std::mutex> guard(platform::TablesLock());
        const auto found = platform::Tables().find(module);
        if (found == platform::Tables().end()) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return nullptr;
        }
        // Remembered across all of the module's tables, so a type present in one table and a name
        // missing from every table give the name error, not the type error. A null type never sets
        // it.
        bool typeSeen = false;
        for (const platform::Table& table : found->second) {
            for (std::size_t i = 0; i < table.count; ++i) {
                const platform::ResourceEntry& entry = table.entries[i];
                if (!type || !platform::Matches(*type, entry.typeId, entry.typeName)) {
                    continue;
                }
                typeSeen = true;
                if (name && platform::Matches(*name, entry.nameId, entry.nameName)) {
                    return reinterpret_cast<HRSRC>(const_cast<platform::ResourceEntry*>(&entry));
                }
            }
        }
        SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    });
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
    const platform::ResourceEntry* entry = platform::CheckedEntry(hModule, hResInfo);
    return entry != nullptr ? const_cast<BYTE*>(entry->begin) : nullptr;
}

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    const platform::ResourceEntry* entry = platform::CheckedEntry(hModule, hResInfo);
    if (entry == nullptr) {
        return 0;
    }
    // The ends are two labels of the generated source, not one C++ array.
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(entry->end) -
                              reinterpret_cast<std::uintptr_t>(entry->begin));
}

LPVOID LockResource(HGLOBAL hResData) {
    return hResData;
}

BOOL FreeResource(HGLOBAL /*hResData*/) {
    return FALSE;
}
