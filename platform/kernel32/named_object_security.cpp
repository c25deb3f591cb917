// The hooks through which advapi32 reads a creator's security attributes and the impersonated caller, and
// opening a named object with them.
#include "platform/kernel32/named_object_security.h"

#include <atomic>

#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Two process-wide hooks, null until installed, decide how named objects are secured: one reads
// the creator's descriptor, the other tells whether an open goes out as it stands or in the name
// of an impersonated caller.
std::atomic<ObjectSecurityReader> g_securityReader{nullptr};
std::atomic<ImpersonatedCallerQuery> g_callerQuery{nullptr};

} // namespace

void SetObjectSecurityReader(ObjectSecurityReader reader) {
    g_securityReader.store(reader);
}

void SetImpersonatedCallerQuery(ImpersonatedCallerQuery query) {
    g_callerQuery.store(query);
}

DWORD ReadNamedObjectSecurity(const SECURITY_ATTRIBUTES* attributes, ObjectSecurity* security) {
    // Loaded once into a local, so a hook removed by another thread after the null test is not
    // called through null.
    if (const ObjectSecurityReader reader = g_securityReader.load(); reader != nullptr) {
        return reader(attributes, security);
    }
    *security = ObjectSecurity{};
    const bool hasDescriptor = attributes != nullptr && attributes->lpSecurityDescriptor != nullptr;
    // A descriptor nobody can read is refused, since the default list would silently drop the
    // access its creator asked for.
    return hasDescriptor ? ERROR_INVALID_SECURITY_DESCR : ERROR_SUCCESS;
}

std::unique_ptr<ServerHolding> HoldOpenedObject(const protocol::OpenObjectRequest& request) {
    std::uint32_t callerUid = 0;
    std::uint32_t callerPid = 0;
    const ImpersonatedCallerQuery query = g_callerQuery.load();
    if (query == nullptr || !query(&callerUid, &callerPid)) {
        // With no hook or nobody impersonated, the request goes out unchanged.
        return ServerHolding::Hold(request);
    }
    protocol::OpenObjectAsCallerRequest asCaller;
    asCaller.kind = request.kind;
    asCaller.name = request.name;
    asCaller.access = request.access;
    asCaller.callerUid = callerUid;
    asCaller.callerPid = callerPid;
    return ServerHolding::Hold(asCaller);
}

} // namespace platform
