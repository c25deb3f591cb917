// Building SIDs as byte strings: the host accounts' users and groups, OWNER RIGHTS, and the trustees of
// access lists.
#include "platform/advapi32/sid_bytes.h"

#include <cstring>

#include "platform/advapi32/tokens.h"

namespace platform {
namespace {

// Packs SIDs into byte vectors and recognises them again. The builders all end in MakeSid, so the
// same account gives the same bytes each time and SidEquals can be a plain memcmp. TrusteeOfSid
// undoes TrusteeSid for the accounts an access entry may name. Both read length bytes from a bare
// pointer, so a caller must know that many are there; SidLength works out that count from a buffer
// and its limit.
constexpr BYTE kCreatorAuthority = 3;
constexpr DWORD kOwnerRightsRid = 4;
constexpr BYTE kNtAuthority = 5;
constexpr BYTE kWorldAuthority = 1;
constexpr BYTE kHostAccountAuthority = 22;
constexpr DWORD kHostUsers = 1;
constexpr DWORD kHostGroups = 2;

} // namespace

SidBytes MakeSid(BYTE authority, std::initializer_list<DWORD> subAuthorities) {
    // The vector starts zeroed, which leaves bytes 2 to 6 as the high part of the big-endian
    // authority; its lowest byte is sid[7]. Authority 5 with {32, 544} takes 8 + 2 * 4 = 16 bytes.
    SidBytes sid(kSidHeaderBytes + subAuthorities.size() * sizeof(DWORD));
    sid[0] = kSidRevision;
    sid[1] = static_cast<BYTE>(subAuthorities.size());
    sid[7] = authority;
    std::size_t at = kSidHeaderBytes;
    for (const DWORD sub : subAuthorities) {
        std::memcpy(sid.data() + at, &sub, sizeof sub);
        at += sizeof sub;
    }
    return sid;
}

SidBytes UserSid(uid_t uid) {
    // Root must give the same bytes as Trustee::LocalSystem, or the two would not compare equal.
    return uid == 0 ? MakeSid(kNtAuthority, {SECURITY_LOCAL_SYSTEM_RID})
                    : MakeSid(kHostAccountAuthority, {kHostUsers, uid});
}

SidBytes GroupSid(gid_t gid) {
    return MakeSid(kHostAccountAuthority, {kHostGroups, gid});
}

SidBytes OwnerRightsSid() {
    return MakeSid(kCreatorAuthority, {kOwnerRightsRid});
}

SidBytes TrusteeSid(Trustee trustee, std::uint32_t uid) {
    switch (trustee) {
    case Trustee::LocalSystem:
        return MakeSid(kNtAuthority, {SECURITY_LOCAL_SYSTEM_RID});
    case Trustee::Administrators:
        return MakeSid(kNtAuthority, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
    case Trustee::AuthenticatedUsers:
        return MakeSid(kNtAuthority, {SECURITY_AUTHENTICATED_USER_RID});
    case Trustee::Everyone:
        return MakeSid(kWorldAuthority, {SECURITY_WORLD_RID});
    case Trustee::Users:
        return MakeSid(kNtAuthority, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS});
    case Trustee::User:
        return UserSid(uid);
    }
    return {};
}

bool SidEquals(const BYTE* sid, std::size_t length, const SidBytes& other) {
    return length == other.size() && std::memcmp(sid, other.data(), length) == 0;
}

bool TrusteeOfSid(const BYTE* sid, std::size_t length, Trustee* trustee, std::uint32_t* uid) {
    // These five ignore the uid argument, so 0 serves for all of them.
    for (const Trustee named : {Trustee::LocalSystem, Trustee::Administrators, Trustee::AuthenticatedUsers,
                                Trustee::Everyone, Trustee::Users}) {
        if (SidEquals(sid, length, TrusteeSid(named, 0))) {
            *trustee = named;
            *uid = 0;
            return true;
        }
    }
    // The prefix is 12 bytes with a count of 1, while a user's SID is 16 bytes with a count of 2.
    // The count is therefore checked by itself and the comparison starts after it, at the
    // authority.
    const SidBytes prefix = MakeSid(kHostAccountAuthority, {kHostUsers});
    if (length == prefix.size() + sizeof(DWORD) && sid[1] == 2 &&
        std::memcmp(sid + 2, prefix.data() + 2, prefix.size() - 2) == 0) {
        std::uint32_t value = 0;
        std::memcpy(&value, sid + prefix.size(), sizeof value);
        if (value == 0) {
            return false; // root is LocalSystem, never S-1-22-1-0
        }
        *trustee = Trustee::User;
        *uid = value;
        return true;
    }
    return false;
}

std::size_t SidLength(const void* sid, std::size_t limit) {
    const auto* bytes = static_cast<const BYTE*>(sid);
    // The limit is tested before the first bytes are read. A count of 2 needs 16 bytes, so a limit
    // of 12 gives 0.
    if (bytes == nullptr || limit < kSidHeaderBytes || bytes[0] != kSidRevision ||
        bytes[1] > kMaxSidSubAuthorities) {
        return 0;
    }
    const std::size_t length = kSidHeaderBytes + bytes[1] * sizeof(DWORD);
    return length <= limit ? length : 0;
}

} // namespace platform
