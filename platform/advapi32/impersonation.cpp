#include "platform/advapi32/impersonation.h"

#include "platform/advapi32/tokens.h"

namespace platform {

std::unique_ptr<ServerHolding> HoldOpenedObject(const protocol::OpenObjectRequest& request) {
    TokenIdentity caller;
    if (!ImpersonatedIdentity(&caller)) {
        return ServerHolding::Hold(request);
    }
    protocol::OpenObjectAsCallerRequest asCaller;
    asCaller.kind = request.kind;
    asCaller.name = request.name;
    asCaller.access = request.access;
    asCaller.callerUid = static_cast<std::uint32_t>(caller.uid);
    asCaller.callerPid = static_cast<std::uint32_t>(caller.pid);
    return ServerHolding::Hold(asCaller);
}

} // namespace platform
