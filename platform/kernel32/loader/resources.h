// Module resources: typed, numbered blocks of read-only data that a module carries with it.
//
// A module gets its resources at build time from krn_resources() (cmake/Resources.cmake): a
// generated source embeds each file and registers the module's table with the platform when the
// module is loaded (and withdraws it when the module is unloaded), so the table is reached from
// the module's handle. Types and names are numbers (MAKEINTRESOURCE, RT_RCDATA, ...) or texts
// ("XML"), texts compared case-insensitively; a text "#123" stands for the number 123.
#pragma once

#include "platform/winapi/types.h"

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

// A number below 0x10000 carried in a name pointer.
inline LPWSTR MAKEINTRESOURCEW(WORD id) {
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id));
}
inline LPWSTR MAKEINTRESOURCE(WORD id) {
    return MAKEINTRESOURCEW(id);
}
inline bool IS_INTRESOURCE(LPCWSTR name) {
    return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}

inline LPWSTR const RT_BITMAP = MAKEINTRESOURCEW(2);
inline LPWSTR const RT_ICON = MAKEINTRESOURCEW(3);
inline LPWSTR const RT_RCDATA = MAKEINTRESOURCEW(10);
inline LPWSTR const RT_GROUP_ICON = MAKEINTRESOURCEW(14);

constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// The resource of that name and type in the module (null: the executable). Null with
// ERROR_RESOURCE_DATA_NOT_FOUND when the module carries no resources at all (or the handle names
// no module), ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND otherwise.
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);

// The resource's data, valid while the module stays loaded. Null with ERROR_INVALID_HANDLE for a
// null resource or one that belongs to another module.
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);

// The resource's size in bytes; 0 with ERROR_INVALID_HANDLE for a null or foreign resource.
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);

// The address of the loaded data (resources are never moved, so it is the data itself).
LPVOID LockResource(HGLOBAL hResData);

// Resources live as long as their module: nothing to free. Returns FALSE, as it always has.
BOOL FreeResource(HGLOBAL hResData);

namespace platform {

// One resource of a module's table, as the generated source lays it out. A number type or name
// has a null text; a text one has number 0.
struct ResourceEntry {
    WORD typeId;
    const char16_t* typeName;
    WORD nameId;
    const char16_t* nameName;
    const BYTE* begin;
    const BYTE* end;
};

// Adds a table to the module that holds it (found from the table's own address); a module may
// register several tables. The table must stay valid until it is withdrawn.
void RegisterModuleResources(const ResourceEntry* entries, std::size_t count);
void WithdrawModuleResources(const ResourceEntry* entries);

// The generated source's static member: registers on load, withdraws on unload.
class ModuleResourceTable {
public:
    ModuleResourceTable(const ResourceEntry* entries, std::size_t count) : m_entries(entries) {
        RegisterModuleResources(entries, count);
    }
    ~ModuleResourceTable() { WithdrawModuleResources(m_entries); }
    ModuleResourceTable(const ModuleResourceTable&) = delete;
    ModuleResourceTable& operator=(const ModuleResourceTable&) = delete;

private:
    const ResourceEntry* m_entries;
};

} // namespace platform
