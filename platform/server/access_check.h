// The access check of the server's objects: an access list read in order, as Windows reads a
// DACL. A deny entry for the account refuses any right it names that is still missing; an allow
// entry grants its rights; the request passes once every right it asks for is granted.
#pragma once

#include <vector>

#include "platform/advapi32/object_security.h"
#include "platform/core/server_client/server_protocol.h"
#include "platform/server/accounts.h"
#include "platform/winapi/access_rights.h"

namespace platform::server {

// What the generic rights stand for on an object of a kind.
struct GenericMapping {
    ACCESS_MASK read;
    ACCESS_MASK write;
    ACCESS_MASK execute;
    ACCESS_MASK all;
};

const GenericMapping& GenericMappingOf(protocol::ObjectKind kind);

// The mask with its generic rights replaced by the specific rights they stand for.
ACCESS_MASK MapGenericRights(ACCESS_MASK mask, const GenericMapping& mapping);

// Whether the list grants the account every right of desired (already mapped).
bool AccessGranted(const std::vector<AccessEntry>& list, ACCESS_MASK desired, const GenericMapping& mapping,
                   const Account& account);

// The list of an object created without security attributes: full access for its creator and
// for LocalSystem.
std::vector<AccessEntry> DefaultAccessList(const Account& creator);

} // namespace platform::server
