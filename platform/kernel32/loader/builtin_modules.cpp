// The registry of built-in modules: their handles, the names they answer to, and the routines they export.
#include "platform/kernel32/loader/builtin_modules.h"

#include <deque>
#include <mutex>
#include <vector>

#include "platform/text/unicode.h"

namespace platform {
namespace {

// Keeps built-in modules as records in one process-wide registry, where a module's handle is
// simply the address of its record. Registrars add names and exports; the free functions below
// pass name, handle and export lookups to the same registry object. Register, Find, Name and
// Export each take the mutex once and then use ByName or ByHandle, which rely on the caller
// holding it. Records are added but not removed, so a handle stays valid once given out.
struct BuiltinModule {
    std::u16string name;
    std::vector<BuiltinExport> exports;

    HMODULE Handle() const { return reinterpret_cast<HMODULE>(const_cast<BuiltinModule*>(this)); }
};

class BuiltinRegistry {
public:
    static BuiltinRegistry& Instance() {
        // Built on first use, so a registrar that runs during static initialization finds a ready
        // registry whatever the order of the source files.
        static BuiltinRegistry registry;
        return registry;
    }

    void Register(std::u16string_view fileName, std::initializer_list<BuiltinExport> exports) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second registration under the same name, in any letter case, extends the first record
        // and keeps its spelling and handle.
        BuiltinModule* module = ByName(fileName);
        if (module == nullptr) {
            module = &m_modules.emplace_back(BuiltinModule{std::u16string(fileName), {}});
        }
        module->exports.insert(module->exports.end(), exports.begin(), exports.end());
    }

    HMODULE Find(std::u16string_view fileName) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const BuiltinModule* module = ByName(fileName);
        return module != nullptr ? module->Handle() : nullptr;
    }

    std::u16string Name(HMODULE handle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The name is returned as a copy, so the caller does not read the record after the lock is
        // released.
        const BuiltinModule* module = ByHandle(handle);
        return module != nullptr ? module->name : std::u16string();
    }

    FARPROC Export(HMODULE handle, std::string_view exportName) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const BuiltinModule* module = ByHandle(handle);
        if (module == nullptr) {
            return nullptr;
        }
        for (const BuiltinExport& entry : module->exports) {
            // Export names must match exactly, letter case included, unlike module names. With
            // duplicates the one registered first wins.
            if (exportName == entry.name) {
                return entry.address;
            }
        }
        return nullptr;
    }

private:
    BuiltinRegistry() = default;

    BuiltinModule* ByName(std::u16string_view fileName) {
        for (BuiltinModule& module : m_modules) {
            if (EqualsNoCase(std::u16string_view(module.name), fileName)) {
                return &module;
            }
        }
        return nullptr;
    }

    const BuiltinModule* ByHandle(HMODULE handle) const {
        for (const BuiltinModule& module : m_modules) {
            // The handle is only compared, not dereferenced, so null or a handle of another kind
            // simply finds nothing.
            if (module.Handle() == handle) {
                return &module;
            }
        }
        return nullptr;
    }

    std::mutex m_mutex;
    std::deque<BuiltinModule> m_modules; // a deque keeps every module, and so its handle, in place
};

} // namespace

BuiltinModuleRegistrar::BuiltinModuleRegistrar(std::u16string_view fileName,
                                               std::initializer_list<BuiltinExport> exports) {
    BuiltinRegistry::Instance().Register(fileName, exports);
}

HMODULE FindBuiltinModule(std::u16string_view fileName) {
    return BuiltinRegistry::Instance().Find(fileName);
}

std::u16string BuiltinModuleName(HMODULE handle) {
    return BuiltinRegistry::Instance().Name(handle);
}

FARPROC BuiltinModuleExport(HMODULE handle, std::string_view exportName) {
    return BuiltinRegistry::Instance().Export(handle, exportName);
}

} // namespace platform
