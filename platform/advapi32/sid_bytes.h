// SIDs in their Windows layout (revision, count, six-byte authority, 32-bit sub-authorities), as
// byte strings, and the SIDs that this platform gives host accounts and the accounts of access
// lists: root is LocalSystem (S-1-5-18), another user S-1-22-1-<uid>, a host group S-1-22-2-<gid>.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/advapi32/object_security.h"
#include "platform/winapi/types.h"

namespace platform {

using SidBytes = std::vector<BYTE>;

constexpr BYTE kSidRevision = 1;
constexpr BYTE kMaxSidSubAuthorities = 15;
constexpr std::size_t kSidHeaderBytes = 8;

// A SID under an authority whose first five bytes are zero (all the authorities used here).
SidBytes MakeSid(BYTE authority, std::initializer_list<DWORD> subAuthorities);
SidBytes UserSid(uid_t uid);
SidBytes GroupSid(gid_t gid);
// OWNER RIGHTS (S-1-3-4): whoever owns the object.
SidBytes OwnerRightsSid();

// The SID of an access entry's account.
SidBytes TrusteeSid(Trustee trustee, std::uint32_t uid);
// The account an entry's SID names; false for a SID that names none of them.
bool TrusteeOfSid(const BYTE* sid, std::size_t length, Trustee* trustee, std::uint32_t* uid);

// The length of the SID at sid when it is well formed and lies within limit bytes; 0 otherwise.
std::size_t SidLength(const void* sid, std::size_t limit);

bool SidEquals(const BYTE* sid, std::size_t length, const SidBytes& other);

} // namespace platform
