// Security descriptors and access lists in their Windows layouts, and the calls that build them:
// a caller initialises an absolute descriptor, gives it an owner, a group and an access list that
// it fills entry by entry, and may turn it into one self-relative block (for the registry, say).
//
// Every descriptor this platform hands out or takes is one of these: the ones that
// ConvertStringSecurityDescriptorToSecurityDescriptorW makes are self-relative, and the named
// objects' SECURITY_ATTRIBUTES take either form (object_security.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/advapi32/security.h"
#include "platform/winapi/types.h"

constexpr DWORD ERROR_UNKNOWN_REVISION = 1305;
constexpr DWORD ERROR_REVISION_MISMATCH = 1306;
constexpr DWORD ERROR_INVALID_ACL = 1336;
constexpr DWORD ERROR_ALLOTTED_SPACE_EXCEEDED = 1344;
constexpr DWORD ERROR_BAD_DESCRIPTOR_FORMAT = 1361;

constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
constexpr DWORD ACL_REVISION = 2;
constexpr DWORD ACL_REVISION_DS = 4;

using SECURITY_DESCRIPTOR_CONTROL = WORD;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_OWNER_DEFAULTED = 0x0001;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_GROUP_DEFAULTED = 0x0002;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_PRESENT = 0x0004;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_DEFAULTED = 0x0008;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_SACL_PRESENT = 0x0010;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_SACL_DEFAULTED = 0x0020;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_PROTECTED = 0x1000;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_SELF_RELATIVE = 0x8000;

struct ACL {
    BYTE AclRevision;
    BYTE Sbz1;
    WORD AclSize; // the whole list, header and entries
    WORD AceCount;
    WORD Sbz2;
};

constexpr BYTE ACCESS_ALLOWED_ACE_TYPE = 0;
constexpr BYTE ACCESS_DENIED_ACE_TYPE = 1;
constexpr BYTE INHERIT_ONLY_ACE = 0x08;
constexpr BYTE VALID_INHERIT_FLAGS = 0x1F;

struct ACE_HEADER {
    BYTE AceType;
    BYTE AceFlags;
    WORD AceSize; // the whole entry, SID included
};

// The SID starts at SidStart and runs on past the end of the record.
struct ACCESS_ALLOWED_ACE {
    ACE_HEADER Header;
    ACCESS_MASK Mask;
    DWORD SidStart;
};
struct ACCESS_DENIED_ACE {
    ACE_HEADER Header;
    ACCESS_MASK Mask;
    DWORD SidStart;
};

// The absolute form: its parts live elsewhere and are pointed to.
struct SECURITY_DESCRIPTOR {
    BYTE Revision;
    BYTE Sbz1;
    SECURITY_DESCRIPTOR_CONTROL Control;
    PSID Owner;
    PSID Group;
    PACL Sacl;
    PACL Dacl;
};
// The self-relative form: one block, its parts at offsets from its start (0: absent).
struct SECURITY_DESCRIPTOR_RELATIVE {
    BYTE Revision;
    BYTE Sbz1;
    SECURITY_DESCRIPTOR_CONTROL Control;
    DWORD Owner;
    DWORD Group;
    DWORD Sacl;
    DWORD Dacl;
};
constexpr DWORD SECURITY_DESCRIPTOR_MIN_LENGTH = sizeof(SECURITY_DESCRIPTOR);

using LPBOOL = BOOL*;

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision);
// The descriptor points to the SID or list, which must outlive it.
BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner, BOOL bOwnerDefaulted);
BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pGroup, BOOL bGroupDefaulted);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                               BOOL bDaclDefaulted);
BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor);
// The bytes of the self-relative form of the descriptor, 0 for an invalid one.
DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR pSecurityDescriptor);
// ERROR_INSUFFICIENT_BUFFER with the size needed in *lpdwBufferLength when the buffer is too small.
BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR pAbsoluteSecurityDescriptor,
                        PSECURITY_DESCRIPTOR pSelfRelativeSecurityDescriptor, LPDWORD lpdwBufferLength);

// nAclLength: a multiple of 4, from sizeof(ACL) to 65532.
BOOL InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision);
// Appends an entry; ERROR_ALLOTTED_SPACE_EXCEEDED when the list's length has no room for it.
BOOL AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);
BOOL AddAccessAllowedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask, PSID pSid);
BOOL AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);

namespace platform {

// One entry of a list, as read.
struct AceView {
    BYTE type = 0;
    BYTE flags = 0;
    ACCESS_MASK mask = 0;
    const BYTE* sid = nullptr;
    std::size_t sidLength = 0;
};

// The parts of a descriptor, checked: SIDs and lists well formed and, for the self-relative form,
// inside the block.
struct DescriptorView {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    const BYTE* owner = nullptr;
    const BYTE* group = nullptr;
    const BYTE* sacl = nullptr;
    const BYTE* dacl = nullptr; // null with SE_DACL_PRESENT: a null list
    std::size_t ownerLength = 0;
    std::size_t groupLength = 0;
    std::size_t saclLength = 0;
    std::size_t daclLength = 0;
};

// Reads a descriptor of either form; limit is how many bytes of a self-relative one may be read
// (the size of a registry value, say; kUnknownLength when the caller does not know it). False for
// a malformed descriptor.
constexpr std::size_t kUnknownLength = 0xFFFF * 4 + sizeof(SECURITY_DESCRIPTOR_RELATIVE);
bool ReadSecurityDescriptor(const void* descriptor, std::size_t limit, DescriptorView* view);
// The entries of a list that ReadSecurityDescriptor accepted.
std::vector<AceView> ReadAces(const BYTE* acl);
// The length of the well-formed list at acl, within limit bytes; 0 when it is not one.
std::size_t AclLength(const void* acl, std::size_t limit);

} // namespace platform
