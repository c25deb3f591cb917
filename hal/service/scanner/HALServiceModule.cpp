// The process's HAL service module, set at its construction and read by the scanner objects, and its parked
// requests.
#include "hal/service/scanner/IHALServiceModule.h"

#include <atomic>

namespace {

std::atomic<IHALServiceModule*> g_pModule{nullptr};

} // namespace

IHALServiceModule* GetHALServiceModule() {
    return g_pModule.load();
}

void SetHALServiceModule(IHALServiceModule* pModule) {
    g_pModule.store(pModule);
}

CParkedRequests* ServiceParkedRequests() {
    IHALServiceModule* pModule = g_pModule.load();
    return pModule != nullptr ? &pModule->GetParkedRequests() : nullptr;
}
