// LoadLibraryW, FreeLibrary, GetProcAddress and the module handle and file name calls: the loaded modules,
// their reference counts and their entry points, under the loader's lock.
#include "platform/kernel32/loader/modules.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/entry_guard.h"
#include "platform/core/fail.h"
#include "platform/core/image_files.h"
#include "platform/kernel32/loader/builtin_modules.h"
#include "platform/kernel32/loader/module_image.h"
#include "platform/kernel32/loader/module_search.h"
#include "platform/kernel32/system_folders.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Implements the module calls on top of the host's dynamic loader. A load first asks the built-in
// modules, then the table of loaded modules, and only then searches the disk and calls dlopen. The
// table maps each image's load base to its dlopen handle, file, reference count and entry point,
// and is used only with the loader's lock held. Images the process was linked with are not in the
// table; handle lookups, symbol lookups and file names find them through the image functions
// instead. DllMain runs inside the lock, on attach and on detach.
constexpr DWORD kErrorDllInitFailed = 1114;
// Name pointers below this value carry an ordinal number rather than the address of a string.
constexpr std::uintptr_t kOrdinalLimit = 0x10000;

using DllEntryProc = BOOL (*)(HINSTANCE, DWORD, LPVOID);

// One module loaded through LoadLibraryW. It holds a single dlopen reference however often it is
// loaded; references counts the callers, and entry is null when the module has no DllMain of its
// own.
struct LoadedModule {
    void* library;
    std::string hostPath;
    unsigned references;
    DllEntryProc entry;
    // Once set it is not cleared, and FreeLibrary then leaves the module loaded even when its
    // count reaches zero.
    bool pinned = false;
};

// The loader's lock, held while modules are loaded, unloaded and notified. Recursive: DllMain
// may load or look up modules.
std::recursive_mutex& LoaderLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::map<HMODULE, LoadedModule>& LoadedModules() {
    static std::map<HMODULE, LoadedModule> modules;
    return modules;
}

// A symbol of the module itself: dlsym also searches the module's dependencies.
void* OwnSymbol(void* library, HMODULE module, const char* name) {
    void* symbol = ::dlsym(library, name);
    // Without the image test, a module lacking the name would appear to export a symbol of one of
    // its dependencies.
    return symbol != nullptr && ImageContaining(symbol) == module ? symbol : nullptr;
}

bool IsElfFile(const std::string& hostPath) {
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char magic[SELFMAG] = {};
    // A file shorter than the magic gives a short read and counts as not ELF.
    const bool elf =
        ::read(fd, magic, sizeof magic) == sizeof magic && std::memcmp(magic, ELFMAG, SELFMAG) == 0;
    ::close(fd);
    return elf;
}

// The built-in module that a name stands for: its bare name, or its name in the system folder.
HMODULE BuiltinFor(std::u16string_view name) {
    if (IsBareName(name)) {
        return FindBuiltinModule(name);
    }
    const std::u16string_view file = FileNamePart(name);
    // The folder keeps its trailing separator, which is why the comparison adds one to
    // kSystemFolder. Forward slashes are changed first, so either style matches.
    std::u16string folder(name.substr(0, name.size() - file.size()));
    for (char16_t& c : folder) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    if (!EqualsNoCase(std::u16string_view(folder), std::u16string(kSystemFolder) + u"\\")) {
        return nullptr;
    }
    return FindBuiltinModule(file);
}

HMODULE LoadedByFileName(std::u16string_view fileName) {
    for (const auto& [handle, module] : LoadedModules()) {
        // Compares only the last part of the host path, so a bare name finds a module whichever
        // folder it was loaded from.
        if (EqualsNoCase(FileNamePart(Utf8ToUtf16(module.hostPath)), fileName)) {
            return handle;
        }
    }
    return nullptr;
}

void Unload(HMODULE handle) {
    auto& modules = LoadedModules();
    const auto found = modules.find(handle);
    if (found == modules.end()) {
        return;
    }
    // A copy, because DllMain may itself load or free modules and change the table while it runs.
    const LoadedModule module = found->second;
    if (module.entry != nullptr) {
        // The module must still be mapped while its own code handles the detach, so this comes
        // before dlclose.
        module.entry(handle, DLL_PROCESS_DETACH, nullptr);
    }
    // Erased by key rather than through the iterator found earlier, which the detach call may have
    // invalidated.
    modules.erase(handle);
    ::dlclose(module.library);
}

HMODULE LoadHostFile(const std::string& hostPath) {
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
    // keeps the module's symbols out of the lookups of modules loaded afterwards.
    void* library = ::dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlopen gives no error code, so the file's magic decides: a real ELF file that fails is
        // reported as a module not found, as when a dependency is missing, and anything else as a
        // bad format.
        return Fail(IsElfFile(hostPath) ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT, HMODULE{});
    }
    const HMODULE handle = ImageOfLibrary(library);
    if (handle == nullptr) {
        ::dlclose(library);
        return Fail(ERROR_BAD_EXE_FORMAT, HMODULE{});
    }
    auto& modules = LoadedModules();
    // dlopen returns the same image for a file that is already open, for example when it is
    // reached through another path, so the load base identifies it here even though the names
    // differ.
    if (const auto found = modules.find(handle); found != modules.end()) {
        ++found->second.references;
        ::dlclose(library); // the module keeps the handle of its first load
        return handle;
    }
    // Looked up through OwnSymbol, so a module without a DllMain does not run the one of a
    // dependency.
    const auto entry = reinterpret_cast<DllEntryProc>(OwnSymbol(library, handle, "DllMain"));
    // Recorded before DllMain runs, so that calls made from inside it can already find the module
    // by handle or name.
    modules[handle] = LoadedModule{library, hostPath, 1, entry};
    if (entry != nullptr && !entry(handle, DLL_PROCESS_ATTACH, nullptr)) {
        // A refused attach still gets the detach call, as part of Unload, before the image is
        // closed.
        Unload(handle);
        return Fail(kErrorDllInitFailed, HMODULE{});
    }
    return handle;
}

// The host file of any module handle; empty for a handle that names no module.
std::string HostFileOf(HMODULE handle) {
    if (handle == nullptr) {
        return ExecutableFile();
    }
    const auto& modules = LoadedModules();
    // The table comes first because it holds the path the module was loaded by; ImageFile covers
    // images that were mapped in other ways.
    if (const auto found = modules.find(handle); found != modules.end()) {
        return found->second.hostPath;
    }
    return ImageFile(handle);
}

} // namespace

HMODULE ModuleFromAddress(const void* address) {
    return ImageContaining(address);
}

} // namespace platform

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
    return platform::GuardLastError(nullptr, [&]() -> HMODULE {
        if (lpLibFileName == nullptr || *lpLibFileName == 0) {
            return platform::Fail(ERROR_INVALID_PARAMETER, HMODULE{});
        }
        // The extension is settled before any lookup, so "version" and "version.dll" name the same
        // module from here on.
        const std::u16string name = platform::WithDefaultExtension(lpLibFileName);
        // Built-in modules are answered before the loader's lock is taken and carry no reference
        // count.
        if (const HMODULE builtin = platform::BuiltinFor(name)) {
            return builtin;
        }
        std::lock_guard<std::recursive_mutex> lock(platform::LoaderLock());
        // A bare name that is already loaded does not search the folders again, so a different
        // file of that name elsewhere is not considered. A name with a folder goes to the disk,
        // and LoadHostFile recognizes a repeat by its image.
        if (platform::IsBareName(name)) {
            if (const HMODULE loaded = platform::LoadedByFileName(name)) {
                ++platform::LoadedModules()[loaded].references;
                return loaded;
            }
        }
        const std::string host = platform::FindModuleFile(name);
        if (host.empty()) {
            return platform::Fail(ERROR_MOD_NOT_FOUND, HMODULE{});
        }
        return platform::LoadHostFile(host);
    });
}

BOOL FreeLibrary(HMODULE hLibModule) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        // Built-in modules are never unloaded, so freeing one succeeds and changes nothing.
        if (!platform::BuiltinModuleName(hLibModule).empty()) {
            return TRUE;
        }
        std::lock_guard<std::recursive_mutex> lock(platform::LoaderLock());
        auto& modules = platform::LoadedModules();
        const auto found = modules.find(hLibModule);
        if (found == modules.end()) {
            // A module the process was linked with stays for the process's life.
            if (platform::IsImageBase(hLibModule)) {
                return TRUE;
            }
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // A pinned module stays in the table with a count of zero, and a further call must not
        // wrap the unsigned count.
        if (found->second.references > 0) {
            --found->second.references;
        }
        if (found->second.references == 0 && !found->second.pinned) {
            platform::Unload(hLibModule);
        }
        return TRUE;
    });
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    return platform::GuardLastError(nullptr, [&]() -> FARPROC {
        // Ordinals are not supported and are reported as not found. The test must come before the
        // pointer is read as a string.
        if (lpProcName == nullptr || reinterpret_cast<std::uintptr_t>(lpProcName) < platform::kOrdinalLimit) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        if (!platform::BuiltinModuleName(hModule).empty()) {
            const FARPROC address = platform::BuiltinModuleExport(hModule, lpProcName);
            if (address == nullptr) {
                SetLastError(ERROR_PROC_NOT_FOUND);
            }
            return address;
        }
        std::lock_guard<std::recursive_mutex> lock(platform::LoaderLock());
        // A null handle stands for the executable, which is normally not in the table and so takes
        // the second branch below.
        const HMODULE module = hModule != nullptr ? hModule : platform::ExecutableImage();
        const auto& modules = platform::LoadedModules();
        void* symbol = nullptr;
        if (const auto found = modules.find(module); found != modules.end()) {
            symbol = platform::OwnSymbol(found->second.library, module, lpProcName);
        } else if (platform::IsImageBase(module)) {
            // A module mapped by other means: open it once more for the lookup only.
            const bool executable = module == platform::ExecutableImage();
            // RTLD_NOLOAD yields a handle only when the image is already mapped, so the lookup
            // cannot load anything. A null path means the main program, and the dlclose below
            // gives back the reference taken here.
            void* library =
                ::dlopen(executable ? nullptr : platform::ImageFile(module).c_str(), RTLD_LAZY | RTLD_NOLOAD);
            if (library != nullptr) {
                symbol = platform::OwnSymbol(library, module, lpProcName);
                ::dlclose(library);
            }
        } else {
            // The handle is neither built-in, loaded nor an image base, which is a different error
            // from a valid module that lacks the name.
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (symbol == nullptr) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        return reinterpret_cast<FARPROC>(symbol);
    });
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
    return platform::GuardLastError(nullptr, [&]() -> HMODULE {
        if (lpModuleName == nullptr) {
            return platform::ExecutableImage();
        }
        const std::u16string name = platform::WithDefaultExtension(lpModuleName);
        if (const HMODULE builtin = platform::BuiltinFor(name)) {
            return builtin;
        }
        std::lock_guard<std::recursive_mutex> lock(platform::LoaderLock());
        HMODULE found = nullptr;
        if (platform::IsBareName(name)) {
            found = platform::LoadedByFileName(name);
            if (found == nullptr) {
                // Covers images that LoadLibraryW did not load, such as libraries the process was
                // linked with.
                found = platform::FindImageByFileName(name);
            }
        } else {
            // A name with a folder is matched by its full host path, and only against modules in
            // the table. The reference count is left alone on both routes.
            const std::string host = platform::FindModuleFile(name);
            for (const auto& [handle, module] : platform::LoadedModules()) {
                if (!host.empty() && module.hostPath == host) {
                    found = handle;
                }
            }
        }
        return found != nullptr ? found : platform::Fail(ERROR_MOD_NOT_FOUND, HMODULE{});
    });
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    return platform::GuardLastError(0, [&]() -> DWORD {
        std::u16string path;
        if (const std::u16string builtin = platform::BuiltinModuleName(hModule); !builtin.empty()) {
            // A built-in module has no file, so its path is made from the system folder and its
            // registered name.
            path = std::u16string(platform::kSystemFolder) + u"\\" + builtin;
        } else {
            std::lock_guard<std::recursive_mutex> lock(platform::LoaderLock());
            const std::string host = platform::HostFileOf(hModule);
            if (host.empty()) {
                SetLastError(ERROR_MOD_NOT_FOUND);
                return 0;
            }
            path = platform::WindowsPathOfHostFile(host);
        }
        if (lpFilename == nullptr || nSize == 0) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        // The terminator needs a place too. A path of 10 characters in a buffer of 10 is cut to 9
        // plus the terminator and returns 10; a buffer of 11 holds it all and also returns 10. A
        // result equal to nSize therefore means the path was cut.
        if (path.size() >= nSize) {
            path.copy(lpFilename, nSize - 1);
            lpFilename[nSize - 1] = 0;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return nSize;
        }
        path.copy(lpFilename, path.size());
        lpFilename[path.size()] = 0;
        // Clears the last error on success, so a caller can tell a complete path from a cut one by
        // the error as well.
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(path.size());
    });
}

BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        constexpr DWORD kKnownFlags = GET_MODULE_HANDLE_EX_FLAG_PIN |
                                      GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                                      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
        const bool pin = (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0;
        const bool unchanged = (dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) != 0;
        // Pinning and leaving the count unchanged contradict each other, so the pair is refused
        // along with unknown flags. The output is not written in these cases.
        if (phModule == nullptr || (dwFlags & ~kKnownFlags) != 0 || (pin && unchanged)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *phModule = nullptr;
        // Held from the lookup to the count change, so another thread cannot free the module in
        // between. GetModuleHandleW takes the same lock again, which works because it is
        // recursive.
        std::lock_guard<std::recursive_mutex> lock(platform::LoaderLock());
        HMODULE module = nullptr;
        if ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0) {
            // With this flag the name parameter is not text but an address inside the wanted
            // module.
            module = platform::ImageContaining(lpModuleName);
            if (module == nullptr) {
                SetLastError(ERROR_MOD_NOT_FOUND);
                return FALSE;
            }
        } else {
            // GetModuleHandleW has already set the last error when it returns null. A null name
            // gives the executable.
            module = GetModuleHandleW(lpModuleName);
            if (module == nullptr) {
                return FALSE;
            }
        }
        if (!platform::BuiltinModuleName(module).empty()) {
            *phModule = module;
            return TRUE;
        }
        auto& modules = platform::LoadedModules();
        // May be the end of the table, since the executable and linked libraries are valid modules
        // without a count; the steps below then leave the table alone.
        const auto found = modules.find(module);
        if (pin) {
            // The host loader must not unmap it either, whoever else closes it.
            const std::string host = platform::HostFileOf(module);
            if (module != platform::ExecutableImage() && !host.empty()) {
                // RTLD_NODELETE marks the mapped image as permanent, and that mark outlasts the
                // dlclose that follows. RTLD_NOLOAD keeps this from loading a file anew.
                if (void* library = ::dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) {
                    ::dlclose(library);
                }
            }
            if (found != modules.end()) {
                found->second.pinned = true;
            }
        } else if (!unchanged && found != modules.end()) {
            ++found->second.references;
        }
        *phModule = module;
        return TRUE;
    });
}
