// kernel32's named objects are read and opened with advapi32's security: the access list from a
// creator's descriptor, and the open on behalf of the caller a thread impersonates.
#include "platform/advapi32/object_security.h"
#include "platform/advapi32/tokens.h"
#include "platform/kernel32/named_object_security.h"

namespace platform {
namespace {

bool ImpersonatedCaller(std::uint32_t* uid, std::uint32_t* pid) {
    TokenIdentity caller;
    if (!ImpersonatedIdentity(&caller)) {
        return false;
    }
    *uid = static_cast<std::uint32_t>(caller.uid);
    *pid = static_cast<std::uint32_t>(caller.pid);
    return true;
}

const bool g_namedObjectHooksInstalled = [] {
    SetObjectSecurityReader(&ReadObjectSecurity);
    SetImpersonatedCallerQuery(&ImpersonatedCaller);
    return true;
}();

} // namespace
} // namespace platform
