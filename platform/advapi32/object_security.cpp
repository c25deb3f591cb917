// Reading a named object's access list from a creator's security descriptor, and making a descriptor from an
// access list.
#include "platform/advapi32/object_security.h"

#include <cstring>

#include "platform/advapi32/security_descriptor.h"
#include "platform/advapi32/sid_bytes.h"
#include "platform/kernel32/local_memory.h"
#include "platform/winapi/errors.h"

namespace platform {

// Translates between Windows security descriptors and the plain access entries kept for named
// objects. Reading starts from the default security and replaces it only after the whole list has
// been accepted, so an error never leaves a partial list behind. Making goes the other way: it
// builds an absolute descriptor over a temporary list, then packs both into one block that the
// caller owns.
DWORD ReadObjectSecurity(const SECURITY_ATTRIBUTES* attributes, ObjectSecurity* security) {
    *security = ObjectSecurity{};
    if (attributes == nullptr || attributes->lpSecurityDescriptor == nullptr) {
        return ERROR_SUCCESS;
    }
    DescriptorView view;
    // The attributes carry only a pointer, so the descriptor's length is not known here.
    if (!ReadSecurityDescriptor(attributes->lpSecurityDescriptor, kUnknownLength, &view)) {
        return ERROR_INVALID_SECURITY_DESCR;
    }
    if ((view.control & SE_DACL_PRESENT) == 0) {
        return ERROR_SUCCESS;
    }
    // A null list would open the object to every account; nothing here asks for that.
    if (view.dacl == nullptr) {
        return ERROR_INVALID_SECURITY_DESCR;
    }
    ObjectSecurity read;
    // A list that is present but has no entries therefore differs from no list: it yields zero
    // entries with the default turned off.
    read.useDefault = false;
    for (const AceView& ace : ReadAces(view.dacl)) {
        if ((ace.flags & INHERIT_ONLY_ACE) != 0) {
            continue; // it speaks only of objects made inside this one
        }
        AccessEntry entry;
        if (ace.sid == nullptr || !TrusteeOfSid(ace.sid, ace.sidLength, &entry.trustee, &entry.uid) ||
            read.entries.size() == kMaxAccessEntries) {
            return ERROR_INVALID_SECURITY_DESCR;
        }
        entry.allow = ace.type == ACCESS_ALLOWED_ACE_TYPE;
        entry.mask = ace.mask;
        read.entries.push_back(entry);
    }
    *security = std::move(read);
    return ERROR_SUCCESS;
}

// Entries keep their order, and the list is built even when hasDacl is false; it is then just not
// attached.
PSECURITY_DESCRIPTOR MakeObjectSecurityDescriptor(bool hasDacl, const std::vector<AccessEntry>& entries,
                                                  ULONG* size) {
    if (entries.size() > kMaxAccessEntries) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<SidBytes> sids;
    std::size_t aclBytes = sizeof(ACL);
    for (const AccessEntry& entry : entries) {
        sids.push_back(TrusteeSid(entry.trustee, entry.uid));
        // The entry structure already counts the SID's first DWORD, so that is taken off. One
        // entry with a 12-byte SID needs 8 + (12 - 4) + 12 = 28 bytes, list header included. Deny
        // entries have the same layout.
        aclBytes += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sids.back().size();
    }
    std::vector<BYTE> aclBlock(aclBytes);
    auto* acl = reinterpret_cast<PACL>(aclBlock.data());
    SECURITY_DESCRIPTOR absolute{};
    if (!InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION) ||
        !InitializeAcl(acl, static_cast<DWORD>(aclBytes), ACL_REVISION)) {
        return nullptr;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DWORD mask = entries[i].mask;
        const BOOL added = entries[i].allow ? AddAccessAllowedAce(acl, ACL_REVISION, mask, sids[i].data())
                                            : AddAccessDeniedAce(acl, ACL_REVISION, mask, sids[i].data());
        if (!added) {
            return nullptr;
        }
    }
    // The absolute descriptor only points at the list, so aclBlock must live until
    // MakeSelfRelativeSD has copied it.
    if (hasDacl && !SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE)) {
        return nullptr;
    }
    DWORD bytes = GetSecurityDescriptorLength(&absolute);
    PSECURITY_DESCRIPTOR block = LocalAlloc(LPTR, bytes);
    if (block == nullptr) {
        return nullptr;
    }
    if (!MakeSelfRelativeSD(&absolute, block, &bytes)) {
        // The block passes to the caller only on success, so it is released here.
        LocalFree(block);
        return nullptr;
    }
    if (size != nullptr) {
        *size = bytes;
    }
    return block;
}

} // namespace platform
