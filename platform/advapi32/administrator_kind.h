// What kind of administrator an account is, as Windows' user account control sees it: root is an
// elevated administrator (LocalSystem), a member of one of the administrators' groups ("sudo",
// "adm", "wheel", "admin") is a filtered administrator (a member of Administrators whose token
// holds the group for deny only), and every other account is a standard user.
//
// A prefix may pin the kind: the file "administrator-kinds" in the prefix, one pin a line,
//     user <uid> standard|filtered|elevated
//     process <pid> standard|filtered|elevated
// where a process's pin goes before its account's and '#' starts a comment. The file counts only
// when it is a regular file owned by root or by the prefix folder's owner, that nobody else may
// write, in a prefix folder that only its owner may change (or that is sticky); otherwise every
// account has its natural kind. So the prefix's owner decides who administers the prefix, and no
// process can make itself more than the file grants.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

enum class AdministratorKind { Standard, Filtered, Elevated };

// The host groups whose members are administrators (those of the names above that exist).
const std::vector<gid_t>& AdministratorGroupIds();

// Whether an account of the primary group and groups belongs to one of the groups of.
bool InAnyGroup(gid_t gid, const std::vector<gid_t>& groups, const std::vector<gid_t>& of);

// The kind that an account with these groups has without a pin.
AdministratorKind NaturalAdministratorKind(uid_t uid, gid_t gid, const std::vector<gid_t>& groups);

// The kind of the account's process pid (0: any process of the account), pins applied.
AdministratorKind AdministratorKindOf(uid_t uid, pid_t pid, AdministratorKind natural);

// This process's kind: its effective user and groups, pins applied.
AdministratorKind ProcessAdministratorKind();

// The account's groups from the account database (its primary group first); empty when the
// database does not know the uid.
std::vector<gid_t> AccountGroups(uid_t uid, gid_t* primary);

// The pin file's path, and the text of one pin for it.
std::string AdministratorPinFile();
const char* AdministratorKindName(AdministratorKind kind);

} // namespace platform
