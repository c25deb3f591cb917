// Access tokens: who a process or an impersonating thread is, as the system asks it. A token is a
// snapshot of an account: its user, its groups and its administrator kind (administrator_kind.h).
//
// SIDs of host accounts: root is LocalSystem (S-1-5-18); another user is S-1-22-1-<uid> and a host
// group S-1-22-2-<gid>. Every token holds Everyone, Authenticated Users, Users and its host
// groups; an elevated administrator's also holds Administrators (S-1-5-32-544) enabled and as
// owner group, a filtered administrator's holds it for deny only, a standard user's not at all.
// A token's owner is its user, its primary group the user's host group.
//
// A thread impersonates while a local COM server serves a call after CoImpersonateClient: its
// token is then the caller's, and named objects it opens are opened as the caller too
// (impersonation.cpp, through kernel32/named_object_security.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "platform/advapi32/administrator_kind.h"
#include "platform/advapi32/security.h"
#include "platform/winapi/access_rights.h"
#include "platform/winapi/types.h"

constexpr DWORD ERROR_NO_TOKEN = 1008;
constexpr DWORD ERROR_NO_SUCH_LOGON_SESSION = 1312;
constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;
constexpr DWORD ERROR_INVALID_SID = 1337;

constexpr ACCESS_MASK TOKEN_ASSIGN_PRIMARY = 0x0001;
constexpr ACCESS_MASK TOKEN_DUPLICATE = 0x0002;
constexpr ACCESS_MASK TOKEN_IMPERSONATE = 0x0004;
constexpr ACCESS_MASK TOKEN_QUERY = 0x0008;
constexpr ACCESS_MASK TOKEN_QUERY_SOURCE = 0x0010;
constexpr ACCESS_MASK TOKEN_ADJUST_PRIVILEGES = 0x0020;
constexpr ACCESS_MASK TOKEN_ADJUST_GROUPS = 0x0040;
constexpr ACCESS_MASK TOKEN_ADJUST_DEFAULT = 0x0080;
constexpr ACCESS_MASK TOKEN_ADJUST_SESSIONID = 0x0100;
constexpr ACCESS_MASK TOKEN_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | 0x01FF;

constexpr DWORD SE_GROUP_MANDATORY = 0x00000001;
constexpr DWORD SE_GROUP_ENABLED_BY_DEFAULT = 0x00000002;
constexpr DWORD SE_GROUP_ENABLED = 0x00000004;
constexpr DWORD SE_GROUP_OWNER = 0x00000008;
constexpr DWORD SE_GROUP_USE_FOR_DENY_ONLY = 0x00000010;

constexpr DWORD SECURITY_LOCAL_SYSTEM_RID = 18;

enum TOKEN_INFORMATION_CLASS {
    TokenUser = 1,
    TokenGroups = 2,
    TokenOwner = 4,
    TokenPrimaryGroup = 5,
    TokenElevationType = 18,
    TokenElevation = 20,
};

enum TOKEN_ELEVATION_TYPE {
    TokenElevationTypeDefault = 1,
    TokenElevationTypeFull = 2,
    TokenElevationTypeLimited = 3,
};

struct SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
};
struct TOKEN_USER {
    SID_AND_ATTRIBUTES User;
};
struct TOKEN_GROUPS {
    DWORD GroupCount;
    SID_AND_ATTRIBUTES Groups[1];
};
struct TOKEN_OWNER {
    PSID Owner;
};
struct TOKEN_PRIMARY_GROUP {
    PSID PrimaryGroup;
};
struct TOKEN_ELEVATION {
    DWORD TokenIsElevated;
};
using PTOKEN_GROUPS = TOKEN_GROUPS*;
using PBOOL = BOOL*;

// The pseudo handles of the calling process and thread (never closed, valid in every call here).
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();

// ProcessHandle: GetCurrentProcess(), or a handle of this process. The token is closed with
// CloseHandle.
BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
// The impersonation token of the thread (GetCurrentThread()); ERROR_NO_TOKEN when it does not
// impersonate. OpenAsSelf changes nothing.
BOOL OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle);

// Fills the record of the class, with the SIDs it points to placed behind it in the buffer. A
// buffer too small (null included) gives ERROR_INSUFFICIENT_BUFFER with the size needed in
// *ReturnLength; the token needs TOKEN_QUERY (ERROR_ACCESS_DENIED).
BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength);

// Whether the group is enabled in the token (deny-only groups are not); a null token is the
// calling thread's effective one: its impersonation token, else the process's.
BOOL CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember);

BOOL IsValidSid(PSID pSid);
DWORD GetLengthSid(PSID pSid);
BOOL CopySid(DWORD nDestinationSidLength, PSID pDestinationSid, PSID pSourceSid);

// Ends the thread's impersonation; TRUE also when it did not impersonate.
BOOL RevertToSelf();

namespace platform {

// Who a token stands for.
struct TokenIdentity {
    uid_t uid = 0;
    gid_t gid = 0;
    pid_t pid = 0; // the process it was taken from, 0 when not known
    std::vector<gid_t> groups;
    AdministratorKind kind = AdministratorKind::Standard;
};

// This process's identity.
TokenIdentity ProcessIdentity();
// The identity of another account's process, from the account database and the pins.
TokenIdentity AccountIdentity(uid_t uid, pid_t pid);

// The thread impersonates the identity until RevertToSelf (or the next impersonation).
void ImpersonateIdentity(const TokenIdentity& identity);
// The identity the thread impersonates; false when it impersonates nobody.
bool ImpersonatedIdentity(TokenIdentity* identity);

// A new token handle for the identity (WTSQueryUserToken's).
BOOL OpenAccountToken(TokenIdentity identity, ACCESS_MASK access, PHANDLE token);

// The identity a token handle stands for; false (ERROR_INVALID_HANDLE) for another handle.
bool TokenIdentityOf(HANDLE token, TokenIdentity* identity, ACCESS_MASK* access = nullptr);

} // namespace platform
