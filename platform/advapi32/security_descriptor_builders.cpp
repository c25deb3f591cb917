// The calls that build absolute descriptors and access lists, and turn a descriptor into its
// self-relative form.
#include <cstring>

#include "platform/advapi32/security_descriptor.h"
#include "platform/advapi32/sid_bytes.h"
#include "platform/advapi32/tokens.h"
#include "platform/core/fail.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Builds security descriptors and access lists in memory the caller supplies, then packs an
// absolute descriptor into one contiguous block. A descriptor is initialized first; the setters
// then store pointers to the caller's SIDs and list without copying them, so those must outlive
// it. A list likewise starts with InitializeAcl, and AddAce appends entries behind the ones
// already there. MakeSelfRelativeSD has ReadSecurityDescriptor check the finished descriptor, then
// copies its parts behind a header that holds offsets instead of pointers.
constexpr std::size_t kMaxSid = kSidHeaderBytes + kMaxSidSubAuthorities * sizeof(DWORD);
constexpr std::size_t kAceFixedBytes = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);

// The absolute descriptor that a setter may change: ERROR_SUCCESS, or why not.
DWORD WritableDescriptor(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR** absolute) {
    if (descriptor == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    auto* record = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
    if (record->Revision != SECURITY_DESCRIPTOR_REVISION) {
        return ERROR_UNKNOWN_REVISION;
    }
    // A self-relative block holds offsets to data inside itself, so a caller's pointer must not be
    // stored in it.
    if ((record->Control & SE_SELF_RELATIVE) != 0) {
        return ERROR_INVALID_SECURITY_DESCR;
    }
    *absolute = record;
    return ERROR_SUCCESS;
}

// Clearing matters as much as setting: a repeated setter call has to drop the flag an earlier one
// left. The bit operators widen to int, hence the cast back.
void SetFlag(SECURITY_DESCRIPTOR_CONTROL& control, SECURITY_DESCRIPTOR_CONTROL flag, bool on) {
    control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(on ? (control | flag) : (control & ~flag));
}

BOOL SetSid(PSECURITY_DESCRIPTOR descriptor, PSID sid, BOOL defaulted, bool owner) {
    SECURITY_DESCRIPTOR* absolute = nullptr;
    if (const DWORD error = WritableDescriptor(descriptor, &absolute); error != ERROR_SUCCESS) {
        return Fail(error);
    }
    // A null SID is accepted and empties the field. The check comes before any write, so a failed
    // call leaves the previous owner or group in place.
    if (sid != nullptr && SidLength(sid, kMaxSid) == 0) {
        return Fail(ERROR_INVALID_SID);
    }
    (owner ? absolute->Owner : absolute->Group) = sid;
    SetFlag(absolute->Control, owner ? SE_OWNER_DEFAULTED : SE_GROUP_DEFAULTED, defaulted != FALSE);
    return TRUE;
}

// Appends one entry: header, access mask, then a copy of the SID, so the caller may free the SID
// afterwards. All checks come before the first write, and a refused entry leaves the list as it
// was.
BOOL AddAce(PACL acl, DWORD revision, BYTE type, DWORD flags, ACCESS_MASK mask, PSID sid) {
    // AclSize is a 16-bit field, so 0xFFFF as the limit excludes no list. The walk inside
    // AclLength also proves that the entry sizes added up below stay within the list.
    const std::size_t aclLength = AclLength(acl, 0xFFFF);
    if (aclLength == 0) {
        return Fail(ERROR_INVALID_ACL);
    }
    if (revision != ACL_REVISION && revision != ACL_REVISION_DS) {
        return Fail(ERROR_REVISION_MISMATCH);
    }
    // Refusing every bit outside the inheritance flags also means that the cast to BYTE below
    // loses nothing.
    if ((flags & ~static_cast<DWORD>(VALID_INHERIT_FLAGS)) != 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::size_t sidLength = SidLength(sid, kMaxSid);
    if (sidLength == 0) {
        return Fail(ERROR_INVALID_SID);
    }
    // Where the entries end: the list's length may leave room behind them.
    auto* bytes = reinterpret_cast<BYTE*>(acl);
    std::size_t used = sizeof(ACL);
    for (WORD i = 0; i < acl->AceCount; ++i) {
        ACE_HEADER header{};
        std::memcpy(&header, bytes + used, sizeof header);
        used += header.AceSize;
    }
    const std::size_t aceSize = kAceFixedBytes + sidLength;
    // The subtraction cannot wrap, because AclLength has shown that the entries end within the
    // list. With a 28-byte list and none used but its 8-byte header, 20 bytes are left: room for
    // one entry with a 12-byte SID (8 + 12), and a second one fails here. The other test keeps the
    // 16-bit AceCount from wrapping to 0.
    if (aclLength - used < aceSize || acl->AceCount == 0xFFFF) {
        return Fail(ERROR_ALLOTTED_SPACE_EXCEEDED);
    }
    const ACE_HEADER header{type, static_cast<BYTE>(flags), static_cast<WORD>(aceSize)};
    std::memcpy(bytes + used, &header, sizeof header);
    std::memcpy(bytes + used + sizeof header, &mask, sizeof mask);
    std::memcpy(bytes + used + kAceFixedBytes, sid, sidLength);
    // The list's revision only rises: an ACL_REVISION entry added to an ACL_REVISION_DS list
    // leaves the higher revision standing.
    if (revision > acl->AclRevision) {
        acl->AclRevision = static_cast<BYTE>(revision);
    }
    // Counted last, once the entry's bytes are complete, since readers walk exactly AceCount
    // entries.
    ++acl->AceCount;
    return TRUE;
}

// The part's bytes placed at offset; the offset after it.
DWORD Place(BYTE* block, DWORD offset, const BYTE* part, std::size_t length, DWORD* field) {
    // An absent part gets offset 0, which RelativePart reads back as absent, and takes up no room.
    if (part == nullptr) {
        *field = 0;
        return offset;
    }
    std::memcpy(block + offset, part, length);
    *field = offset;
    return offset + static_cast<DWORD>(length);
}

} // namespace
} // namespace platform

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
    if (pSecurityDescriptor == nullptr) {
        return platform::Fail(ERROR_INVALID_PARAMETER);
    }
    if (dwRevision != SECURITY_DESCRIPTOR_REVISION) {
        return platform::Fail(ERROR_UNKNOWN_REVISION);
    }
    // Everything but the revision is zero: no owner, group or lists, and no SE_SELF_RELATIVE,
    // which makes the descriptor absolute and open to the setters. The old contents of the memory
    // are overwritten unread.
    SECURITY_DESCRIPTOR descriptor{};
    descriptor.Revision = SECURITY_DESCRIPTOR_REVISION;
    std::memcpy(pSecurityDescriptor, &descriptor, sizeof descriptor);
    return TRUE;
}

BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner, BOOL bOwnerDefaulted) {
    return platform::SetSid(pSecurityDescriptor, pOwner, bOwnerDefaulted, true);
}

BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pGroup, BOOL bGroupDefaulted) {
    return platform::SetSid(pSecurityDescriptor, pGroup, bGroupDefaulted, false);
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                               BOOL bDaclDefaulted) {
    SECURITY_DESCRIPTOR* absolute = nullptr;
    if (const DWORD error = platform::WritableDescriptor(pSecurityDescriptor, &absolute);
        error != ERROR_SUCCESS) {
        return platform::Fail(error);
    }
    // Present with a null list is a valid combination, distinct from an absent list: the flag is
    // set and the pointer stays null. A list that is given must pass AclLength, but a pointer
    // passed along with bDaclPresent FALSE is ignored unchecked.
    if (bDaclPresent != FALSE && pDacl != nullptr && platform::AclLength(pDacl, 0xFFFF) == 0) {
        return platform::Fail(ERROR_INVALID_ACL);
    }
    const bool present = bDaclPresent != FALSE;
    absolute->Dacl = present ? pDacl : nullptr;
    platform::SetFlag(absolute->Control, SE_DACL_PRESENT, present);
    // The defaulted flag is kept just for a present list, so removing the list clears both flags.
    platform::SetFlag(absolute->Control, SE_DACL_DEFAULTED, present && bDaclDefaulted != FALSE);
    return TRUE;
}

BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor) {
    platform::DescriptorView view;
    if (!platform::ReadSecurityDescriptor(pSecurityDescriptor, platform::kUnknownLength, &view)) {
        return platform::Fail(ERROR_INVALID_SECURITY_DESCR);
    }
    return TRUE;
}

// Gives the size of the self-relative form even for an absolute descriptor, which is why
// MakeSelfRelativeSD can size its output with it. Absent parts add nothing. An unreadable
// descriptor gives 0, with no error set here.
DWORD GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR pSecurityDescriptor) {
    platform::DescriptorView view;
    if (!platform::ReadSecurityDescriptor(pSecurityDescriptor, platform::kUnknownLength, &view)) {
        return 0;
    }
    return static_cast<DWORD>(sizeof(SECURITY_DESCRIPTOR_RELATIVE) + view.ownerLength + view.groupLength +
                              view.saclLength + view.daclLength);
}

BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR pAbsoluteSecurityDescriptor,
                        PSECURITY_DESCRIPTOR pSelfRelativeSecurityDescriptor, LPDWORD lpdwBufferLength) {
    if (lpdwBufferLength == nullptr) {
        return platform::Fail(ERROR_INVALID_PARAMETER);
    }
    platform::DescriptorView view;
    if (!platform::ReadSecurityDescriptor(pAbsoluteSecurityDescriptor, platform::kUnknownLength, &view)) {
        return platform::Fail(ERROR_INVALID_SECURITY_DESCR);
    }
    if ((view.control & SE_SELF_RELATIVE) != 0) {
        return platform::Fail(ERROR_BAD_DESCRIPTOR_FORMAT);
    }
    const DWORD needed = GetSecurityDescriptorLength(pAbsoluteSecurityDescriptor);
    // Calling with a null buffer or a short length is how a caller learns the size: the length is
    // written back along with the error, and the buffer is untouched.
    if (pSelfRelativeSecurityDescriptor == nullptr || *lpdwBufferLength < needed) {
        *lpdwBufferLength = needed;
        return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    auto* block = static_cast<BYTE*>(pSelfRelativeSecurityDescriptor);
    SECURITY_DESCRIPTOR_RELATIVE relative{};
    relative.Revision = SECURITY_DESCRIPTOR_REVISION;
    relative.Control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(view.control | SE_SELF_RELATIVE);
    // Parts follow the header in the order owner, group, SACL, DACL. With a 20-byte header, a
    // 12-byte owner, no group or SACL and a 28-byte DACL, the owner lands at 20 and the DACL at
    // 32, and the block ends at 60, the same figure as needed.
    DWORD offset = sizeof relative;
    offset = platform::Place(block, offset, view.owner, view.ownerLength, &relative.Owner);
    offset = platform::Place(block, offset, view.group, view.groupLength, &relative.Group);
    offset = platform::Place(block, offset, view.sacl, view.saclLength, &relative.Sacl);
    platform::Place(block, offset, view.dacl, view.daclLength, &relative.Dacl);
    // The header goes in last because Place fills its offsets along the way.
    std::memcpy(block, &relative, sizeof relative);
    return TRUE;
}

BOOL InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) {
    if (pAcl == nullptr || (dwAclRevision != ACL_REVISION && dwAclRevision != ACL_REVISION_DS)) {
        return platform::Fail(ERROR_INVALID_PARAMETER);
    }
    if (nAclLength < sizeof(ACL)) {
        return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // 0xFFFC is the largest multiple of four that fits the 16-bit AclSize. AclLength refuses sizes
    // that are not such multiples, so a list made with one could not be used later.
    if (nAclLength > 0xFFFC || nAclLength % sizeof(DWORD) != 0) {
        return platform::Fail(ERROR_INVALID_PARAMETER);
    }
    const ACL header{static_cast<BYTE>(dwAclRevision), 0, static_cast<WORD>(nAclLength), 0, 0};
    std::memcpy(pAcl, &header, sizeof header);
    return TRUE;
}

BOOL AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
    return platform::AddAce(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, 0, AccessMask, pSid);
}

BOOL AddAccessAllowedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask, PSID pSid) {
    return platform::AddAce(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, AceFlags, AccessMask, pSid);
}

BOOL AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
    return platform::AddAce(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, 0, AccessMask, pSid);
}
