// CoGetClassObject and CoCreateInstance: the built-in classes, then the in-process server that the registry
// names, then a local server; CoFreeUnusedLibraries.
#include "platform/ole32/activation.h"

#include <mutex>
#include <vector>

#include "platform/advapi32/registry/registry_text.h"
#include "platform/core/entry_guard.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/inproc_servers.h"
#include "platform/ole32/local_server.h"
#include "platform/ole32/local_server_hook.h"

namespace {

struct BuiltinClass {
    CLSID clsid;
    platform::BuiltinClassObjectGetter getter;
};

struct BuiltinClasses {
    std::mutex mutex;
    std::vector<BuiltinClass> classes;
};

BuiltinClasses& Builtins() {
    static BuiltinClasses* builtins = new BuiltinClasses;
    return *builtins;
}

platform::BuiltinClassObjectGetter FindBuiltinClass(REFCLSID rclsid) {
    BuiltinClasses& builtins = Builtins();
    std::lock_guard lock(builtins.mutex);
    for (const BuiltinClass& entry : builtins.classes) {
        if (entry.clsid == rclsid) {
            return entry.getter;
        }
    }
    return nullptr;
}

// The module that HKCR\CLSID\{clsid}\InprocServer32 names, or the reason there is none.
HRESULT InprocServerPath(REFCLSID rclsid, std::u16string& path) {
    const std::u16string key = u"CLSID\\" + platform::FormatGuid(rclsid) + u"\\InprocServer32";
    const LSTATUS status = platform::ReadRegistryString(HKEY_CLASSES_ROOT, key.c_str(), nullptr, path);
    if (status == ERROR_FILE_NOT_FOUND) {
        return REGDB_E_CLASSNOTREG;
    }
    if (status != ERROR_SUCCESS) {
        return REGDB_E_READREGDB;
    }
    // A path written with quotes around it names the path inside them.
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') {
        path = path.substr(1, path.size() - 2);
    }
    return path.empty() ? REGDB_E_CLASSNOTREG : S_OK;
}

HRESULT GetInprocClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (platform::BuiltinClassObjectGetter getter = FindBuiltinClass(rclsid)) {
        return getter(rclsid, riid, ppv);
    }
    std::u16string path;
    if (const HRESULT hr = InprocServerPath(rclsid, path); FAILED(hr)) {
        return hr;
    }
    return platform::InprocServers::Instance().GetClassObject(path, rclsid, riid, ppv);
}

} // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO*, REFIID riid, LPVOID* ppv) {
    return platform::GuardHresult([&]() -> HRESULT {
        if (ppv == nullptr) {
            return E_INVALIDARG;
        }
        *ppv = nullptr;
        if ((dwClsContext & CLSCTX_ALL) == 0) {
            return E_INVALIDARG;
        }
        if (!platform::ComUsableOnThisThread()) {
            return CO_E_NOTINITIALIZED;
        }
        HRESULT hr = REGDB_E_CLASSNOTREG;
        if ((dwClsContext & CLSCTX_INPROC_SERVER) != 0) {
            hr = GetInprocClassObject(rclsid, riid, ppv);
            if (hr != REGDB_E_CLASSNOTREG) {
                return hr;
            }
        }
        if ((dwClsContext & CLSCTX_LOCAL_SERVER) != 0) {
            platform::LocalServerActivator activator = platform::GetLocalServerActivator();
            if (activator == nullptr) {
                activator = &platform::GetLocalServerClassObject;
            }
            hr = activator(rclsid, riid, ppv);
            if (FAILED(hr)) {
                *ppv = nullptr;
            }
        }
        return hr;
    });
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
    return platform::GuardHresult([&]() -> HRESULT {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        IClassFactory* factory = nullptr;
        const HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                            reinterpret_cast<void**>(&factory));
        if (FAILED(hr)) {
            return hr;
        }
        const HRESULT created = factory->CreateInstance(pUnkOuter, riid, ppv);
        factory->Release();
        if (FAILED(created)) {
            *ppv = nullptr;
        }
        return created;
    });
}

void CoFreeUnusedLibraries() {
    platform::GuardLastError([&] { platform::InprocServers::Instance().FreeUnused(); });
}

namespace platform {

void RegisterBuiltinClass(REFCLSID rclsid, BuiltinClassObjectGetter getter) {
    BuiltinClasses& builtins = Builtins();
    std::lock_guard lock(builtins.mutex);
    builtins.classes.push_back({rclsid, getter});
}

} // namespace platform
