// The access list of a named object (platform/core/server_client/object_access_list.h) read from
// the security descriptor that a creator's SECURITY_ATTRIBUTES carries, and a descriptor made
// from one.
#pragma once

#include <vector>

#include "platform/advapi32/security.h"
#include "platform/core/server_client/object_access_list.h"
#include "platform/winapi/types.h"

namespace platform {

// The security that the attributes' descriptor (security_descriptor.h, either form) asks for.
// ERROR_SUCCESS, or ERROR_INVALID_SECURITY_DESCR for a malformed descriptor, a null access list, an
// entry of another type than allow or deny, an account that has no host counterpart, or more than
// kMaxAccessEntries entries. Owner, group and audit list are not kept: the server knows the
// creator. Inherit-only entries do not apply to the object and are skipped.
DWORD ReadObjectSecurity(const SECURITY_ATTRIBUTES* attributes, ObjectSecurity* security);

// A new self-relative descriptor (released with LocalFree) with the list, or without one when
// hasDacl is false;
// size, when not null, receives its size in bytes. Null (ERROR_NOT_ENOUGH_MEMORY) when memory runs
// out, or ERROR_INVALID_PARAMETER for more than kMaxAccessEntries entries.
PSECURITY_DESCRIPTOR MakeObjectSecurityDescriptor(bool hasDacl, const std::vector<AccessEntry>& entries,
                                                  ULONG* size);

} // namespace platform
