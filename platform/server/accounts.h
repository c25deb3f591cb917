// The host accounts behind the accounts that access lists name (platform/advapi32/object_security.h):
// LocalSystem is root; Administrators are root and the members of the administrators' groups
// (platform/advapi32/administrator_kind.h), and of the group that KRN_ADMIN_GROUP names (by name
// or number) in the server's environment;
// authenticated users, Everyone and Users are every uid.
#pragma once

#include <sys/types.h>

#include <vector>

#include "platform/advapi32/object_security.h"

namespace platform::server {

// The groups whose members count as Administrators, looked up once at start.
class AdministratorGroups {
public:
    static AdministratorGroups FromHost();
    explicit AdministratorGroups(std::vector<gid_t> groups) : m_groups(std::move(groups)) {}

    bool Contains(gid_t group) const;
    // Whether an account of the user and groups counts as one of the Administrators.
    bool Administers(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) const;

private:
    std::vector<gid_t> m_groups;
};

// Who a client is: the credentials of the process at the other end, as they were when it
// connected.
struct Account {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups; // supplementary
    bool administrator = false;

    bool IsLocalSystem() const { return uid == 0; }
    // Whether an access entry speaks of this account.
    bool Matches(Trustee trustee, std::uint32_t entryUid) const;
};

// The account of a user as the account database knows it (for a caller named by uid and pid).
Account AccountOfUser(std::uint32_t uid, pid_t pid);

// The account of the peer of a connected Unix socket; false when the kernel does not tell.
bool PeerAccount(int socket, const AdministratorGroups& administrators, Account* account);

} // namespace platform::server
