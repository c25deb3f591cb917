// CoInitializeSecurity, keeping what it was given, and what tests read back of it.
#include "platform/ole32/com_security.h"

#include <mutex>

#include "platform/advapi32/security_descriptor.h"
#include "platform/ole32/apartment.h"

namespace {

// Keeps one process-wide record of the security settings that the first accepted call supplies,
// and returns copies of it on request. Writer and reader both take g_mutex, so a reader sees
// either no record or a complete one.
std::mutex g_mutex;
std::optional<platform::ComSecuritySettings> g_settings;

} // namespace

HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR pSecDesc, LONG cAuthSvc, SOLE_AUTHENTICATION_SERVICE*,
                             void*, DWORD dwAuthnLevel, DWORD dwImpLevel, void*, DWORD dwCapabilities,
                             void*) {
    if (!platform::ComUsableOnThisThread()) {
        return CO_E_NOTINITIALIZED;
    }
    if (pSecDesc != nullptr && !IsValidSecurityDescriptor(pSecDesc)) {
        return E_INVALIDARG;
    }
    std::lock_guard lock(g_mutex);
    // Refused calls return before the record is written, so a later valid call can still succeed.
    if (g_settings) {
        return RPC_E_TOO_LATE;
    }
    // Only whether a descriptor was given is kept, never its pointer.
    g_settings = platform::ComSecuritySettings{pSecDesc != nullptr, cAuthSvc, dwAuthnLevel, dwImpLevel,
                                               dwCapabilities};
    return S_OK;
}

namespace platform {

std::optional<ComSecuritySettings> RecordedComSecurity() {
    std::lock_guard lock(g_mutex);
    return g_settings;
}

} // namespace platform
