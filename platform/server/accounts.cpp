// The administrators' host groups, and which access-list accounts a host account belongs to.
#include "platform/server/accounts.h"

#include <grp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/advapi32/administrator_kind.h"
#include "platform/core/host_environment.h"

namespace platform::server {
namespace {

// More supplementary groups than any account has; a longer list is cut here.
constexpr std::size_t kMaxGroups = 65536;

void AddGroup(const char* nameOrNumber, std::vector<gid_t>& groups) {
    if (const group* found = ::getgrnam(nameOrNumber); found != nullptr) {
        groups.push_back(found->gr_gid);
        return;
    }
    char* end = nullptr;
    const unsigned long number = std::strtoul(nameOrNumber, &end, 10);
    if (end != nameOrNumber && *end == 0) {
        groups.push_back(static_cast<gid_t>(number));
    }
}

} // namespace

AdministratorGroups AdministratorGroups::FromHost() {
    std::vector<gid_t> groups = AdministratorGroupIds();
    if (const std::optional<std::string> configured = HostVariable("KRN_ADMIN_GROUP");
        configured && !configured->empty()) {
        AddGroup(configured->c_str(), groups);
    }
    return AdministratorGroups(std::move(groups));
}

bool AdministratorGroups::Contains(gid_t group) const {
    return std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end();
}

bool AdministratorGroups::Administers(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) const {
    return uid == 0 || InAnyGroup(gid, groups, m_groups);
}

bool Account::Matches(Trustee trustee, std::uint32_t entryUid) const {
    switch (trustee) {
    case Trustee::LocalSystem:
        return IsLocalSystem();
    case Trustee::Administrators:
        return administrator;
    case Trustee::AuthenticatedUsers:
    case Trustee::Everyone:
    case Trustee::Users:
        return true;
    case Trustee::User:
        return uid == entryUid;
    }
    return false;
}

Account AccountOfUser(std::uint32_t uid, pid_t pid) {
    static const AdministratorGroups administrators = AdministratorGroups::FromHost();
    Account account;
    account.pid = pid;
    account.uid = uid;
    account.gid = static_cast<gid_t>(uid);
    account.groups = AccountGroups(uid, &account.gid);
    account.administrator = administrators.Administers(uid, account.gid, account.groups);
    return account;
}

bool PeerAccount(int socket, const AdministratorGroups& administrators, Account* account) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    std::vector<gid_t> groups(64);
    for (;;) {
        socklen_t bytes = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
        if (::getsockopt(socket, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &bytes) == 0) {
            groups.resize(bytes / sizeof(gid_t));
            break;
        }
        if (errno != ERANGE || bytes / sizeof(gid_t) > kMaxGroups) {
            groups.clear();
            break;
        }
        groups.resize(bytes / sizeof(gid_t));
    }
    account->pid = credentials.pid;
    account->uid = credentials.uid;
    account->gid = credentials.gid;
    account->administrator = administrators.Administers(credentials.uid, credentials.gid, groups);
    account->groups = std::move(groups);
    return true;
}

} // namespace platform::server
