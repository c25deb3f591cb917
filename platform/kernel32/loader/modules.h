// The module loader. Modules keep their Windows file names ("scanlld.dll" is an ELF shared object
// of that name) and are loaded with dlopen. A module that exports
//     extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
// (with default visibility) has it called with DLL_PROCESS_ATTACH after loading, and with
// DLL_PROCESS_DETACH before its last FreeLibrary unloads it; thread notifications are not sent,
// and modules still loaded when the process ends are not notified. DllMain runs under the
// loader's lock, which is recursive, so it may load further modules.
#pragma once

#include "platform/winapi/types.h"

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

// A path loads that file. A bare name is answered first by the platform's built-in modules, then
// by a loaded module of that file name, then searched in the executable's folder, the system
// folder, the Windows folder and each folder of "Path" (never the current folder). A name without
// extension gets ".dll". Loading a module again gives the same handle and counts one more
// reference. Fails with ERROR_MOD_NOT_FOUND when nothing is found (or a module it needs is
// missing), ERROR_BAD_EXE_FORMAT for a file that is no module, and ERROR_DLL_INIT_FAILED (1114)
// when DllMain refuses the attach.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);

// One reference less; the last one calls DllMain with DLL_PROCESS_DETACH and unloads the module.
BOOL FreeLibrary(HMODULE hLibModule);

// An export of the module itself (not of the modules it depends on), by name; ordinals are not
// offered. ERROR_PROC_NOT_FOUND when there is no such export.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// Null gives the executable; a name gives a module loaded in the process (built-in, loaded by
// LoadLibraryW or otherwise mapped) without counting a reference. ERROR_MOD_NOT_FOUND otherwise.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

// The module named as GetModuleHandleW names it, or, with FLAG_FROM_ADDRESS, the module holding the
// address lpModuleName. A reference is counted unless FLAG_UNCHANGED_REFCOUNT is given; FLAG_PIN
// keeps the module loaded until the process ends, whatever FreeLibrary calls follow (code that
// may still run on a thread of its own pins its module). ERROR_MOD_NOT_FOUND when there is none,
// ERROR_INVALID_PARAMETER for a null phModule or PIN together with UNCHANGED_REFCOUNT.
BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);

// The module's Windows-style path (null: the executable). A path that does not fit is cut to
// nSize - 1 characters and a terminator, returning nSize with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

namespace platform {

// The module that holds an address: code finds the module it is compiled into with the address
// of one of its own functions. Null when no module holds the address.
HMODULE ModuleFromAddress(const void* address);

} // namespace platform
