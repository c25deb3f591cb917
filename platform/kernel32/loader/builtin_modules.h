// The platform's own system modules ("Version.dll", "kernel32.dll", ...). They have no file:
// LoadLibraryW answers their bare names (and their names in the system folder) before any
// search, GetProcAddress resolves names from their export tables, and they are never unloaded.
// Further platform files add the modules they serve with RegisterBuiltinModule.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/winapi/types.h"

namespace platform {

struct BuiltinExport {
    const char* name;
    FARPROC address;
};

// Any function pointer as the FARPROC that GetProcAddress hands out. The detour through
// void (*)() tells the compiler that the type change is meant.
template <class Function> FARPROC ToFarProc(Function* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// Adds exports to the built-in module of that file name, creating it on first use. Safe to call
// from static initialisers of libplatform's own files.
void RegisterBuiltinModule(std::u16string_view fileName, std::initializer_list<BuiltinExport> exports);

// The handle of the built-in module of a file name ("version.dll" in any letter case), or null.
HMODULE FindBuiltinModule(std::u16string_view fileName);

// The file name of the built-in module behind a handle; empty when the handle names none.
std::u16string BuiltinModuleName(HMODULE handle);

// The export's address, or null when the module has no such export.
FARPROC BuiltinModuleExport(HMODULE handle, std::string_view exportName);

} // namespace platform
