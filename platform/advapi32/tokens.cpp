// The token objects and the calls on them: opening process and thread tokens, impersonation and its end,
// GetTokenInformation, CheckTokenMembership, and the SID checks and copies.
#include "platform/advapi32/tokens.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/advapi32/sid_bytes.h"
#include "platform/core/entry_guard.h"
#include "platform/core/handle_table.h"
#include "platform/core/kernel_object.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Turns host account identities into token objects and answers the system's token and SID calls
// from them. A token is an unchanging TokenIdentity plus the access it was opened with, reached
// through the handle table. GroupsOf derives the group list from that identity whenever
// GetTokenInformation or CheckTokenMembership needs it. Token records go through Answer, which
// settles the size before a byte is written, and those with SIDs are put together by RecordWriter.
// Impersonation is an identity kept per thread: ImpersonateIdentity sets it, OpenThreadToken and
// CheckTokenMembership consult it, and RevertToSelf clears it.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
// Both pseudo handles are compared by value in the calls below and are not looked up in the handle
// table.
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// Holds the SID's bytes themselves; the pointer that SID_AND_ATTRIBUTES needs is made when Groups
// writes the record.
struct GroupEntry {
    SidBytes sid;
    DWORD attributes;
};

// The three flags add up to 7. CheckTokenMembership tests SE_GROUP_ENABLED out of them.
constexpr DWORD kEnabledGroup = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;

// Builds the list in a fixed order: the well-known groups, Administrators if the kind calls for
// it, the primary host group, then the other host groups by ascending id.
std::vector<GroupEntry> GroupsOf(const TokenIdentity& identity) {
    std::vector<GroupEntry> groups{
        {TrusteeSid(Trustee::Everyone, 0), kEnabledGroup},
        {TrusteeSid(Trustee::AuthenticatedUsers, 0), kEnabledGroup},
        {TrusteeSid(Trustee::Users, 0), kEnabledGroup},
    };
    const SidBytes administrators = TrusteeSid(Trustee::Administrators, 0);
    if (identity.kind == AdministratorKind::Elevated) {
        // Gives 7 | 8 = 0xF.
        groups.push_back({administrators, kEnabledGroup | SE_GROUP_OWNER});
    } else if (identity.kind == AdministratorKind::Filtered) {
        // Without SE_GROUP_ENABLED the entry is listed by GetTokenInformation, yet
        // CheckTokenMembership does not count it as membership.
        groups.push_back({administrators, SE_GROUP_USE_FOR_DENY_ONLY});
    }
    std::vector<gid_t> hostGroups = identity.groups;
    // The primary group goes first and stays there, as sorting and removing duplicates start
    // behind it. With gid 100 and groups 27, 100, 27 the list becomes 100, 27, 27, 100, then 100,
    // 27, 100.
    hostGroups.insert(hostGroups.begin(), identity.gid);
    std::sort(hostGroups.begin() + 1, hostGroups.end());
    hostGroups.erase(std::unique(hostGroups.begin() + 1, hostGroups.end()), hostGroups.end());
    for (std::size_t i = 0; i < hostGroups.size(); ++i) {
        // The primary group may be among the supplementary ones too; this skips the second copy,
        // so the example above yields 100 and 27.
        if (i > 0 && hostGroups[i] == identity.gid) {
            continue;
        }
        groups.push_back({GroupSid(hostGroups[i]), kEnabledGroup});
    }
    return groups;
}

// Both fields are const, so an open token keeps the user, groups and kind it was made with, even
// if the account changes afterwards.
class Token final : public KernelObject {
public:
    Token(TokenIdentity identity, ACCESS_MASK access) : m_identity(std::move(identity)), m_access(access) {}
    const TokenIdentity& Identity() const { return m_identity; }
    ACCESS_MASK Access() const { return m_access; }

private:
    const TokenIdentity m_identity;
    const ACCESS_MASK m_access;
};

// Empty while the thread does not impersonate. Being thread-local, it needs no lock and leaves
// other threads' identities alone.
thread_local std::optional<TokenIdentity> t_impersonating;

// A token's record: the fixed part, then the SIDs it points to.
class RecordWriter {
public:
    // The SIDs placed later must not add up to more than sidBytes, since the storage is sized here
    // once.
    RecordWriter(std::size_t fixedBytes, std::size_t sidBytes)
        : m_bytes(fixedBytes + sidBytes), m_sidAt(fixedBytes) {}

    std::size_t Size() const { return m_bytes.size(); }
    BYTE* Data() { return m_bytes.data(); }
    // Places the SID behind the fixed part; its address once the record is copied to out.
    PSID Place(const SidBytes& sid, BYTE* out) {
        // The bytes go into the scratch record, but the returned pointer is worked out from out,
        // the caller's buffer. The record is therefore valid only once copied to exactly that
        // address.
        std::memcpy(m_bytes.data() + m_sidAt, sid.data(), sid.size());
        PSID placed = out + m_sidAt;
        m_sidAt += sid.size();
        return placed;
    }

private:
    std::vector<BYTE> m_bytes;
    std::size_t m_sidAt;
};

// Writes the record for the class into out (which has room for it): its size.
template <class Fill> BOOL Answer(std::size_t needed, LPVOID out, DWORD length, PDWORD returned, Fill fill) {
    if (returned == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *returned = static_cast<DWORD>(needed);
    // The size has been stored by now, so a caller can ask with a null buffer, allocate what is
    // reported and call again.
    if (out == nullptr || length < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Reached only with a buffer of at least the needed size, so the fill functions do no checks
    // of their own.
    fill(static_cast<BYTE*>(out));
    return TRUE;
}

// Serves TokenUser with attributes, and TokenOwner and TokenPrimaryGroup with the bare pointer. On
// a 64-bit build a SID with two subauthorities takes 8 + 2 * 4 = 16 bytes, so TokenUser needs 16 +
// 16 = 32 and TokenOwner 8 + 16 = 24.
BOOL OneSid(const SidBytes& sid, DWORD attributes, bool withAttributes, LPVOID out, DWORD length,
            PDWORD returned) {
    const std::size_t fixed = withAttributes ? sizeof(SID_AND_ATTRIBUTES) : sizeof(PSID);
    return Answer(fixed + sid.size(), out, length, returned, [&](BYTE* buffer) {
        RecordWriter record(fixed, sid.size());
        SID_AND_ATTRIBUTES entry{record.Place(sid, buffer), attributes};
        // Sid is the first member, and the records without attributes consist of that pointer
        // alone, so copying from it gives their layout.
        std::memcpy(record.Data(),
                    withAttributes ? static_cast<void*>(&entry) : static_cast<void*>(&entry.Sid), fixed);
        std::memcpy(buffer, record.Data(), record.Size());
    });
}

BOOL Groups(const TokenIdentity& identity, LPVOID out, DWORD length, PDWORD returned) {
    const std::vector<GroupEntry> groups = GroupsOf(identity);
    std::size_t sidBytes = 0;
    for (const GroupEntry& group : groups) {
        sidBytes += group.sid.size();
    }
    // TOKEN_GROUPS declares one array element, so the size is counted from the array's offset. On
    // a 64-bit build five groups take 8 + 5 * 16 = 88 bytes before the first SID.
    const std::size_t fixed = offsetof(TOKEN_GROUPS, Groups) + groups.size() * sizeof(SID_AND_ATTRIBUTES);
    return Answer(fixed + sidBytes, out, length, returned, [&](BYTE* buffer) {
        RecordWriter record(fixed, sidBytes);
        const auto count = static_cast<DWORD>(groups.size());
        std::memcpy(record.Data(), &count, sizeof count);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            // Place moves on by the SID's length each time, so the SIDs lie behind the array in
            // the order of the entries.
            const SID_AND_ATTRIBUTES entry{record.Place(groups[i].sid, buffer), groups[i].attributes};
            std::memcpy(record.Data() + offsetof(TOKEN_GROUPS, Groups) + i * sizeof entry, &entry,
                        sizeof entry);
        }
        std::memcpy(buffer, record.Data(), record.Size());
    });
}

// For records that hold no pointers and can be copied as they are.
template <class Record> BOOL Plain(const Record& value, LPVOID out, DWORD length, PDWORD returned) {
    return Answer(sizeof value, out, length, returned,
                  [&](BYTE* buffer) { std::memcpy(buffer, &value, sizeof value); });
}

// Filtered gives Limited, and an elevated account gives Full unless it is root. Root and standard
// users give Default, the type for a token without a linked counterpart.
DWORD ElevationTypeOf(const TokenIdentity& identity) {
    switch (identity.kind) {
    case AdministratorKind::Filtered:
        return TokenElevationTypeLimited;
    case AdministratorKind::Elevated:
        return identity.uid == 0 ? TokenElevationTypeDefault : TokenElevationTypeFull;
    case AdministratorKind::Standard:
        break;
    }
    return TokenElevationTypeDefault;
}

// Stores the requested access as given, without judging it; GetTokenInformation tests it later. A
// null handle from the table becomes FALSE.
BOOL InsertToken(TokenIdentity identity, DWORD access, PHANDLE token) {
    if (token == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *token = HandleTable::Instance().Insert(std::make_shared<Token>(std::move(identity), access));
    return *token != nullptr;
}

} // namespace

TokenIdentity ProcessIdentity() {
    TokenIdentity identity;
    identity.uid = ::geteuid();
    identity.gid = ::getegid();
    identity.pid = ::getpid();
    // The first call asks for the number of groups, the second fetches them, and the list is then
    // cut to what was actually written.
    const int count = ::getgroups(0, nullptr);
    identity.groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    const int got = ::getgroups(static_cast<int>(identity.groups.size()), identity.groups.data());
    identity.groups.resize(static_cast<std::size_t>(std::max(got, 0)));
    identity.kind = ProcessAdministratorKind();
    return identity;
}

TokenIdentity AccountIdentity(uid_t uid, pid_t pid) {
    TokenIdentity identity;
    identity.uid = uid;
    // The uid stands in as the group id until AccountGroups, which gets the field's address, has
    // run. That call must precede NaturalAdministratorKind, which reads both the group id and the
    // groups.
    identity.gid = static_cast<gid_t>(uid);
    identity.pid = pid;
    identity.groups = AccountGroups(uid, &identity.gid);
    identity.kind =
        AdministratorKindOf(uid, pid, NaturalAdministratorKind(uid, identity.gid, identity.groups));
    return identity;
}

void ImpersonateIdentity(const TokenIdentity& identity) {
    // Keeps a copy, and replaces an earlier identity instead of stacking on it, so one
    // RevertToSelf ends it.
    t_impersonating = identity;
}

bool ImpersonatedIdentity(TokenIdentity* identity) {
    // The caller's identity is left as it was when there is none to give.
    if (!t_impersonating) {
        return false;
    }
    *identity = *t_impersonating;
    return true;
}

BOOL OpenAccountToken(TokenIdentity identity, ACCESS_MASK access, PHANDLE token) {
    return InsertToken(std::move(identity), access, token);
}

bool TokenIdentityOf(HANDLE token, TokenIdentity* identity, ACCESS_MASK* access) {
    auto object = HandleTable::Instance().LookupAs<Token>(token);
    if (object == nullptr) {
        return false;
    }
    *identity = object->Identity();
    // Callers that do not care about the access leave the pointer null.
    if (access != nullptr) {
        *access = object->Access();
    }
    return true;
}

} // namespace platform

HANDLE GetCurrentProcess() {
    return platform::kCurrentProcess;
}

HANDLE GetCurrentThread() {
    return platform::kCurrentThread;
}

BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (ProcessHandle != platform::kCurrentProcess) {
            SetLastError(ERROR_ACCESS_DENIED); // other processes' tokens are not handed out
            return FALSE;
        }
        // Takes a new snapshot for each call, so tokens opened at different times can differ.
        return platform::InsertToken(platform::ProcessIdentity(), DesiredAccess, TokenHandle);
    });
}

BOOL OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL, PHANDLE TokenHandle) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        if (ThreadHandle != platform::kCurrentThread) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        platform::TokenIdentity identity;
        if (!platform::ImpersonatedIdentity(&identity)) {
            // Tells a thread that does not impersonate apart from a failure, so callers can turn
            // to the process token.
            SetLastError(ERROR_NO_TOKEN);
            return FALSE;
        }
        return platform::InsertToken(std::move(identity), DesiredAccess, TokenHandle);
    });
}

BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        auto token = platform::HandleTable::Instance().LookupAs<platform::Token>(TokenHandle);
        if (token == nullptr) {
            return FALSE;
        }
        // The right must have been asked for at opening: a token opened with TOKEN_DUPLICATE alone
        // has 2 & 8 = 0 and is refused.
        if ((token->Access() & TOKEN_QUERY) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        const platform::TokenIdentity& identity = token->Identity();
        switch (TokenInformationClass) {
        case TokenUser:
            return platform::OneSid(platform::UserSid(identity.uid), 0, true, TokenInformation,
                                    TokenInformationLength, ReturnLength);
        case TokenOwner:
            return platform::OneSid(platform::UserSid(identity.uid), 0, false, TokenInformation,
                                    TokenInformationLength, ReturnLength);
        case TokenPrimaryGroup:
            return platform::OneSid(platform::GroupSid(identity.gid), 0, false, TokenInformation,
                                    TokenInformationLength, ReturnLength);
        case TokenGroups:
            return platform::Groups(identity, TokenInformation, TokenInformationLength, ReturnLength);
        case TokenElevationType:
            // ElevationTypeOf returns a DWORD, so this answer is 4 bytes long.
            return platform::Plain(platform::ElevationTypeOf(identity), TokenInformation,
                                   TokenInformationLength, ReturnLength);
        case TokenElevation:
            return platform::Plain(
                TOKEN_ELEVATION{identity.kind == platform::AdministratorKind::Elevated ? 1u : 0u},
                TokenInformation, TokenInformationLength, ReturnLength);
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    });
}

BOOL CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        // The SID is checked before its length is taken and its bytes are compared.
        if (IsMember == nullptr || !IsValidSid(SidToCheck)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        platform::TokenIdentity identity;
        if (TokenHandle == nullptr) {
            // The impersonated identity wins over the process's own, which is gathered only if
            // there is none.
            if (!platform::ImpersonatedIdentity(&identity)) {
                identity = platform::ProcessIdentity();
            }
        } else if (!platform::TokenIdentityOf(TokenHandle, &identity)) {
            return FALSE;
        }
        *IsMember = FALSE;
        const DWORD length = GetLengthSid(SidToCheck);
        const auto matches = [&](const platform::SidBytes& sid) {
            // The lengths are compared first, so memcmp stays within both SIDs.
            return sid.size() == length && std::memcmp(sid.data(), SidToCheck, length) == 0;
        };
        // The user's own SID counts as a membership, although GroupsOf does not list it.
        if (matches(platform::UserSid(identity.uid))) {
            *IsMember = TRUE;
            return TRUE;
        }
        for (const platform::GroupEntry& group : platform::GroupsOf(identity)) {
            if (matches(group.sid) && (group.attributes & SE_GROUP_ENABLED) != 0) {
                *IsMember = TRUE;
            }
        }
        // Success means the question was answered; a SID that is not held gives TRUE here with
        // *IsMember FALSE.
        return TRUE;
    });
}

BOOL IsValidSid(PSID pSid) {
    // The limit passed is the size of a SID with the most subauthorities allowed, and a length of
    // 0 is taken as invalid.
    return platform::SidLength(pSid, platform::kSidHeaderBytes +
                                         platform::kMaxSidSubAuthorities * sizeof(DWORD)) != 0
               ? TRUE
               : FALSE;
}

DWORD GetLengthSid(PSID pSid) {
    // An invalid SID has length 0, which callers can tell from a real one because the header alone
    // takes space.
    if (!IsValidSid(pSid)) {
        return 0;
    }
    return static_cast<DWORD>(platform::SidLength(pSid, platform::kSidHeaderBytes +
                                                            platform::kMaxSidSubAuthorities * sizeof(DWORD)));
}

BOOL CopySid(DWORD nDestinationSidLength, PSID pDestinationSid, PSID pSourceSid) {
    // A null destination is reported with the same error as an invalid source.
    if (!IsValidSid(pSourceSid) || pDestinationSid == nullptr) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    const DWORD length = GetLengthSid(pSourceSid);
    // Nothing is written to a destination that is too small.
    if (nDestinationSidLength < length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(pDestinationSid, pSourceSid, length);
    return TRUE;
}

BOOL RevertToSelf() {
    platform::t_impersonating.reset();
    return TRUE;
}
