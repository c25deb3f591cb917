// The platform's own system modules ("Version.dll", "kernel32.dll", ...). They have no file:
// LoadLibraryW answers their bare names (and their names in the system folder) before any
// search, GetProcAddress resolves names from their export tables, and they are never unloaded.
// Each module's folder lists its exports in its builtin_exports.cpp, one BuiltinModuleRegistrar.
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

// A built-in module and its exports, registered as libplatform is loaded: one static object of
// this class in the module's folder.
class BuiltinModuleRegistrar {
public:
    BuiltinModuleRegistrar(std::u16string_view fileName, std::initializer_list<BuiltinExport> exports);
};

// The handle of the built-in module of a file name ("version.dll" in any letter case), or null.
HMODULE FindBuiltinModule(std::u16string_view fileName);

// The file name of the built-in module behind a handle; empty when the handle names none.
std::u16string BuiltinModuleName(HMODULE handle);

// The export's address, or null when the module has no such export.
FARPROC BuiltinModuleExport(HMODULE handle, std::string_view exportName);

} // namespace platform
