// The in-process servers that activation has loaded: one entry, and one loader reference, per
// module, however many classes and requests it serves.
#pragma once

#include <string>

#include "platform/ole32/com_types.h"

namespace platform {

class InprocServers {
public:
    static InprocServers& Instance();

    // Loads the module named by the registration (once) and asks its DllGetClassObject. No lock
    // is held during the call, so the module may activate further classes meanwhile, and no
    // unloading happens while it runs.
    HRESULT GetClassObject(const std::u16string& modulePath, REFCLSID rclsid, REFIID riid, void** ppv);

    // Unloads every module whose DllCanUnloadNow answers S_OK and that no request is entering.
    void FreeUnused();

private:
    InprocServers() = default;
};

} // namespace platform
