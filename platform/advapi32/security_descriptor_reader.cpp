// Reading descriptors and access lists: every offset and length is checked before it is followed.
#include <cstring>

#include "platform/advapi32/security_descriptor.h"
#include "platform/advapi32/sid_bytes.h"

namespace platform {
namespace {

// Checks raw descriptors and access lists and turns them into views that point into the original
// memory, so that memory must outlive the views. ReadSecurityDescriptor picks the layout from the
// control word and passes each part to RelativePart or AbsolutePart, which measure it with
// AclLength or SidLength; a length of 0 means malformed. ReadAces then lists the entries of an
// access list that AclLength has already accepted. Structures are copied out with memcpy, so the
// bytes need no particular alignment.
template <class Record> Record Load(const BYTE* at) {
    Record record{};
    std::memcpy(&record, at, sizeof record);
    return record;
}

bool IsAclRevision(BYTE revision) {
    return revision == ACL_REVISION || revision == ACL_REVISION_DS;
}

constexpr std::size_t kAceFixedBytes = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);

// A part of a self-relative block: offset 0 is absent; otherwise it must lie inside the block.
bool RelativePart(const BYTE* block, std::size_t limit, DWORD offset, bool isAcl, const BYTE** part,
                  std::size_t* length) {
    if (offset == 0) {
        return true;
    }
    // A part may not overlap the header, and an offset at or past the limit would make limit -
    // offset below wrap or leave nothing to read.
    if (offset < sizeof(SECURITY_DESCRIPTOR_RELATIVE) || offset >= limit) {
        return false;
    }
    *part = block + offset;
    *length = isAcl ? AclLength(*part, limit - offset) : SidLength(*part, limit - offset);
    return *length != 0;
}

// The pointer carries no size, so the limit is the largest a part of its kind can have: a 16-bit
// AclSize, or a SID with the maximum number of subauthorities. A null pointer is an absent part
// and succeeds with the outputs untouched.
bool AbsolutePart(const void* pointer, bool isAcl, const BYTE** part, std::size_t* length) {
    if (pointer == nullptr) {
        return true;
    }
    *part = static_cast<const BYTE*>(pointer);
    *length =
        isAcl ? AclLength(*part, 0xFFFF) : SidLength(*part, kSidHeaderBytes + 4 * kMaxSidSubAuthorities);
    return *length != 0;
}

} // namespace

// Returns the list's declared size, including spare room behind the entries, or 0 when anything in
// it is malformed.
std::size_t AclLength(const void* acl, std::size_t limit) {
    if (acl == nullptr || limit < sizeof(ACL)) {
        return 0;
    }
    const auto* bytes = static_cast<const BYTE*>(acl);
    const ACL header = Load<ACL>(bytes);
    if (!IsAclRevision(header.AclRevision) || header.AclSize < sizeof(ACL) || header.AclSize > limit ||
        header.AclSize % sizeof(DWORD) != 0) {
        return 0;
    }
    std::size_t at = sizeof(ACL);
    for (WORD i = 0; i < header.AceCount; ++i) {
        // The offset never passes AclSize, so the subtraction cannot wrap. A 28-byte list with one
        // 20-byte entry ends at 8 + 20 = 28; if AceCount said 2, the 0 bytes left would fail here.
        if (header.AclSize - at < sizeof(ACE_HEADER)) {
            return 0;
        }
        const ACE_HEADER ace = Load<ACE_HEADER>(bytes + at);
        // The minimum size guarantees that each step moves forward and that the access mask can be
        // read, which ReadAces relies on.
        if (ace.AceSize < kAceFixedBytes || ace.AceSize % sizeof(DWORD) != 0 ||
            ace.AceSize > header.AclSize - at) {
            return 0;
        }
        // For these two types a SID follows the mask. Entries of other types are accepted on their
        // size alone.
        if (ace.AceType == ACCESS_ALLOWED_ACE_TYPE || ace.AceType == ACCESS_DENIED_ACE_TYPE) {
            if (SidLength(bytes + at + kAceFixedBytes, ace.AceSize - kAceFixedBytes) == 0) {
                return 0;
            }
        }
        at += ace.AceSize;
    }
    return header.AclSize;
}

// Checks no bounds itself: the list must have passed AclLength first. A null list and a list
// without entries both give an empty result, so a caller that treats them differently must look at
// the pointer.
std::vector<AceView> ReadAces(const BYTE* acl) {
    std::vector<AceView> aces;
    if (acl == nullptr) {
        return aces;
    }
    const ACL header = Load<ACL>(acl);
    std::size_t at = sizeof(ACL);
    for (WORD i = 0; i < header.AceCount; ++i) {
        const ACE_HEADER ace = Load<ACE_HEADER>(acl + at);
        // Entries of other types are still listed, with a null sid, so positions in the result
        // match those in the list.
        AceView view{ace.AceType, ace.AceFlags, Load<ACCESS_MASK>(acl + at + sizeof(ACE_HEADER)), nullptr, 0};
        if (ace.AceType == ACCESS_ALLOWED_ACE_TYPE || ace.AceType == ACCESS_DENIED_ACE_TYPE) {
            view.sid = acl + at + kAceFixedBytes;
            view.sidLength = SidLength(view.sid, ace.AceSize - kAceFixedBytes);
        }
        aces.push_back(view);
        at += ace.AceSize;
    }
    return aces;
}

// The view is reset first, so absent parts read as empty. Checking stops at the first bad part,
// which can leave earlier parts filled in; use the view only after a true result.
bool ReadSecurityDescriptor(const void* descriptor, std::size_t limit, DescriptorView* view) {
    *view = DescriptorView{};
    if (descriptor == nullptr || limit < sizeof(SECURITY_DESCRIPTOR_RELATIVE)) {
        return false;
    }
    const auto* bytes = static_cast<const BYTE*>(descriptor);
    if (bytes[0] != SECURITY_DESCRIPTOR_REVISION) {
        return false;
    }
    WORD control = 0;
    // Revision and control sit at bytes 0 and 2 in both layouts, so they can be read before the
    // form is known.
    std::memcpy(&control, bytes + 2, sizeof control);
    view->control = control;
    bool ok = true;
    if ((control & SE_SELF_RELATIVE) != 0) {
        const auto relative = Load<SECURITY_DESCRIPTOR_RELATIVE>(bytes);
        ok = RelativePart(bytes, limit, relative.Owner, false, &view->owner, &view->ownerLength) &&
             RelativePart(bytes, limit, relative.Group, false, &view->group, &view->groupLength) &&
             RelativePart(bytes, limit, (control & SE_SACL_PRESENT) != 0 ? relative.Sacl : 0, true,
                          &view->sacl, &view->saclLength) &&
             RelativePart(bytes, limit, (control & SE_DACL_PRESENT) != 0 ? relative.Dacl : 0, true,
                          &view->dacl, &view->daclLength);
    } else {
        // The absolute form holds pointers and is larger than the relative one on 64-bit builds,
        // so the first limit check does not cover it.
        if (limit < sizeof(SECURITY_DESCRIPTOR)) {
            return false;
        }
        const auto absolute = Load<SECURITY_DESCRIPTOR>(bytes);
        // A list counts only when its present flag is set; without the flag, whatever its field
        // holds is neither followed nor reported.
        ok = AbsolutePart(absolute.Owner, false, &view->owner, &view->ownerLength) &&
             AbsolutePart(absolute.Group, false, &view->group, &view->groupLength) &&
             AbsolutePart((control & SE_SACL_PRESENT) != 0 ? absolute.Sacl : nullptr, true, &view->sacl,
                          &view->saclLength) &&
             AbsolutePart((control & SE_DACL_PRESENT) != 0 ? absolute.Dacl : nullptr, true, &view->dacl,
                          &view->daclLength);
    }
    return ok;
}

} // namespace platform
