// The table of loaded in-process servers: their class objects asked for, and the modules that may unload.
#include "platform/ole32/inproc_servers.h"

#include <mutex>
#include <vector>

#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/com_errors.h"

namespace platform {
namespace {

using DllGetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFunction = HRESULT (*)();

struct LoadedServer {
    HMODULE module = nullptr;
    DllGetClassObjectFunction getClassObject = nullptr;
    DllCanUnloadNowFunction canUnloadNow = nullptr;
    // Requests inside DllGetClassObject, and DllCanUnloadNow checks, now running.
    int entering = 0;
    bool checking = false;
};

// Shared by every thread; never destroyed, since servers stay loaded until the process ends.
struct ServerTable {
    std::mutex mutex;
    std::vector<LoadedServer> servers;

    LoadedServer* Find(HMODULE module) {
        for (LoadedServer& server : servers) {
            if (server.module == module) {
                return &server;
            }
        }
        return nullptr;
    }

    // Counts a request entering the module, adding the module with its exports at its first
    // request. tookReference tells whether the table keeps the caller's loader reference as its
    // own.
    DllGetClassObjectFunction Enter(const LoadedServer& exports, bool& tookReference) {
        std::lock_guard lock(mutex);
        LoadedServer* server = Find(exports.module);
        tookReference = server == nullptr;
        if (server == nullptr) {
            servers.push_back(exports);
            server = &servers.back();
        }
        ++server->entering;
        return server->getClassObject;
    }

    void Leave(HMODULE module) {
        std::lock_guard lock(mutex);
        if (LoadedServer* server = Find(module)) {
            --server->entering;
        }
    }
};

ServerTable& Table() {
    static ServerTable* table = new ServerTable;
    return *table;
}

} // namespace

InprocServers& InprocServers::Instance() {
    static InprocServers instance;
    return instance;
}

HRESULT InprocServers::GetClassObject(const std::u16string& modulePath, REFCLSID rclsid, REFIID riid,
                                      void** ppv) {
    // Each request holds a loader reference of its own while it is inside the module, so an
    // unload by another thread cannot pull the code away under it.
    HMODULE module = LoadLibraryW(modulePath.c_str());
    if (module == nullptr) {
        const DWORD error = GetLastError();
        return HRESULT_FROM_WIN32(error == ERROR_SUCCESS ? ERROR_MOD_NOT_FOUND : error);
    }
    // The exports are looked up before the table's lock is taken: the loader's lock is taken
    // inside, and a module's DllMain, which runs under the loader's lock, may activate classes.
    LoadedServer exports;
    exports.module = module;
    exports.getClassObject =
        reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
    exports.canUnloadNow =
        reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(module, "DllCanUnloadNow"));
    if (exports.getClassObject == nullptr) {
        FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    ServerTable& table = Table();
    bool tableTookReference = false;
    const DllGetClassObjectFunction getClassObject = table.Enter(exports, tableTookReference);
    const HRESULT hr = getClassObject(rclsid, riid, ppv);
    table.Leave(module);
    if (!tableTookReference) {
        FreeLibrary(module);
    }
    if (FAILED(hr) && ppv != nullptr) {
        *ppv = nullptr;
    }
    return hr;
}

void InprocServers::FreeUnused() {
    ServerTable& table = Table();
    std::vector<std::pair<HMODULE, DllCanUnloadNowFunction>> candidates;
    {
        std::lock_guard lock(table.mutex);
        for (LoadedServer& server : table.servers) {
            if (server.canUnloadNow != nullptr && server.entering == 0 && !server.checking) {
                server.checking = true;
                candidates.emplace_back(server.module, server.canUnloadNow);
            }
        }
    }
    // DllCanUnloadNow runs without the table lock: a module may stop threads of its own there
    // that still activate classes.
    std::vector<HMODULE> unload;
    for (const auto& [module, canUnloadNow] : candidates) {
        const bool unused = canUnloadNow() == S_OK;
        std::lock_guard lock(table.mutex);
        for (auto it = table.servers.begin(); it != table.servers.end(); ++it) {
            if (it->module != module) {
                continue;
            }
            it->checking = false;
            if (unused && it->entering == 0) {
                unload.push_back(module);
                table.servers.erase(it);
            }
            break;
        }
    }
    for (HMODULE module : unload) {
        FreeLibrary(module);
    }
}

} // namespace platform
