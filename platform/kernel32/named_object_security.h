// The security of kernel32's named objects (events, semaphores, file mappings): the access list a
// creator asks for, and opening an object on behalf of the caller a thread impersonates, so that
// a privileged process that serves others opens only what the caller could open itself.
// Security descriptors and impersonation tokens are advapi32's, which stands above kernel32: it
// installs both hooks here when the library loads.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/server_client/object_access_list.h"
#include "platform/core/server_client/server_holding.h"
#include "platform/core/server_client/server_protocol.h"
#include "platform/winapi/types.h"

namespace platform {

// Reads the access list that the attributes' descriptor asks for (advapi32's ReadObjectSecurity).
using ObjectSecurityReader = DWORD (*)(const SECURITY_ATTRIBUTES* attributes, ObjectSecurity* security);

// The account and process of the caller the calling thread impersonates; false when it
// impersonates none.
using ImpersonatedCallerQuery = bool (*)(std::uint32_t* uid, std::uint32_t* pid);

// Each installs its hook (null removes it).
void SetObjectSecurityReader(ObjectSecurityReader reader);
void SetImpersonatedCallerQuery(ImpersonatedCallerQuery query);

// The security the attributes ask for, through the installed reader: ERROR_SUCCESS or the
// reader's error. Without a reader only attributes without a descriptor can be read (the default
// list); a descriptor gives ERROR_INVALID_SECURITY_DESCR.
DWORD ReadNamedObjectSecurity(const SECURITY_ATTRIBUTES* attributes, ObjectSecurity* security);

// The holding for an open of a named object, as the impersonated caller when the thread
// impersonates one; null with the last error set.
std::unique_ptr<ServerHolding> HoldOpenedObject(const protocol::OpenObjectRequest& request);

} // namespace platform
