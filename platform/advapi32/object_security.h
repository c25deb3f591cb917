// Who may do what to the platform server's named objects (events, semaphores, sections): the
// access list that a creator's SECURITY_ATTRIBUTES carries, in the form in which it travels to the
// server, which alone decides.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/advapi32/security.h"
#include "platform/winapi/access_rights.h"
#include "platform/winapi/types.h"

namespace platform {

// The accounts an entry can name. The server maps them onto the host's users and groups:
// LocalSystem is root; Administrators is root and the members of the groups sudo and adm (and of
// the group that KRN_ADMIN_GROUP names, in the server's environment); AuthenticatedUsers, Everyone
// and Users are every uid; User is the one uid the entry holds.
enum class Trustee : std::uint8_t {
    LocalSystem = 1,
    Administrators,
    AuthenticatedUsers,
    Everyone,
    Users,
    User,
};

struct AccessEntry {
    bool allow = true;
    Trustee trustee = Trustee::Everyone;
    std::uint32_t uid = 0; // Trustee::User only
    ACCESS_MASK mask = 0;

    bool operator==(const AccessEntry&) const = default;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.allow, self.trustee, self.uid, self.mask);
    }
};

struct ObjectSecurity {
    // No descriptor, or one without an access list: the object gets the default list, which gives
    // its creator and LocalSystem full access and nobody else any.
    bool useDefault = true;
    std::vector<AccessEntry> entries;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.useDefault, self.entries);
    }
};

// The most entries an access list may hold.
constexpr std::size_t kMaxAccessEntries = 64;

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
