// Who may do what to the platform server's named objects (events, semaphores, sections): the
// access list that a creator's SECURITY_ATTRIBUTES carries, in the form in which it travels to the
// server, which alone decides. Reading it from a security descriptor is advapi32's
// (platform/advapi32/object_security.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

} // namespace platform
