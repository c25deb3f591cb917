// SID allocation and comparison, and the access lists of files and folders read from and written to their
// permission bits.
#include "platform/advapi32/security.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/advapi32/security_descriptor.h"
#include "platform/advapi32/sid_bytes.h"
#include "platform/core/entry_guard.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/file/files.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Translates between access lists and the nine POSIX permission bits, with a mode_t as the common
// form. Reading a file turns its mode into a list through AclOfPermissions; writing turns a list
// back through PermissionsOfAcl and applies it with chmod. SetEntriesInAclW goes both ways: it
// reduces the old list to bits, applies each entry to them and builds a fresh list. A caller
// changing access therefore gets the current list, merges its entries and sets the result, because
// setting replaces the earlier bits. The SID functions stand apart and share just the SID layout.
constexpr DWORD kErrorNoneMapped = 1332;
constexpr BYTE kMaxAllocatedSubAuthorities = 8;
// Upper bound handed to SidLength for SIDs that arrive as bare pointers, with no size of their
// own.
constexpr std::size_t kMaxSid = kSidHeaderBytes + kMaxSidSubAuthorities * sizeof(DWORD);

// A file's access list stands for its permission bits: an entry for its owner (OWNER RIGHTS)
// with the owner bits, one for Authenticated Users with the group bits and one for Everyone with
// the other bits.
enum class FileTrustee { Owner, Group, Other, None };

// Accounts are told apart by comparing whole SIDs. A null or zero-length SID yields None, which
// callers must treat as a refusal.
FileTrustee FileTrusteeOf(const BYTE* sid, std::size_t length) {
    if (sid == nullptr || length == 0) {
        return FileTrustee::None;
    }
    if (SidEquals(sid, length, OwnerRightsSid())) {
        return FileTrustee::Owner;
    }
    if (SidEquals(sid, length, TrusteeSid(Trustee::AuthenticatedUsers, 0))) {
        return FileTrustee::Group;
    }
    if (SidEquals(sid, length, TrusteeSid(Trustee::Everyone, 0))) {
        return FileTrustee::Other;
    }
    return FileTrustee::None;
}

// Position of the trustee's three bits in a mode: 07 shifted by 6 is 0700 for the owner. None
// falls through to 0, the same as Other, so it must be ruled out before this is called.
int ShiftOf(FileTrustee trustee) {
    return trustee == FileTrustee::Owner ? 6 : trustee == FileTrustee::Group ? 3 : 0;
}

// The read, write and execute bits (as 04, 02, 01) that an access mask asks for.
mode_t PermissionBitsOf(ACCESS_MASK mask) {
    mode_t bits = 0;
    if ((mask & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0) {
        bits |= 04;
    }
    if ((mask & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0) {
        bits |= 02;
    }
    if ((mask & (GENERIC_EXECUTE | GENERIC_ALL | FILE_EXECUTE)) != 0) {
        bits |= 01;
    }
    return bits;
}

// Changes the bits for one entry. The owner's SID is refused along with unknown ones, so the
// owner's bits pass through from the old list unchanged. An unused entry is skipped before its
// trustee is looked at.
DWORD ApplyEntry(const EXPLICIT_ACCESS_W& entry, mode_t& permissions) {
    if (entry.grfAccessMode == NOT_USED_ACCESS) {
        return ERROR_SUCCESS;
    }
    if (entry.Trustee.TrusteeForm != TRUSTEE_IS_SID) {
        return ERROR_INVALID_PARAMETER;
    }
    const auto* sid = reinterpret_cast<const BYTE*>(entry.Trustee.ptstrName);
    const FileTrustee trustee = FileTrusteeOf(sid, SidLength(sid, kMaxSid));
    if (trustee != FileTrustee::Group && trustee != FileTrustee::Other) {
        return kErrorNoneMapped;
    }
    const mode_t bits = PermissionBitsOf(entry.grfAccessPermissions);
    // Either group sets both triplets, since every host account belongs to both: read and execute,
    // 05, becomes 055.
    const mode_t groupAndOthers = static_cast<mode_t>((bits << 3) | bits);
    switch (entry.grfAccessMode) {
    case GRANT_ACCESS:
        permissions |= groupAndOthers;
        return ERROR_SUCCESS;
    case SET_ACCESS:
        // Setting clears the group and other bits first, where granting adds to them: 0750 set to
        // read becomes 0700 | 044 = 0744, while granting read gives 0754.
        permissions = (permissions & ~static_cast<mode_t>(077)) | groupAndOthers;
        return ERROR_SUCCESS;
    // Mode bits cannot record a denial, so denying and revoking come to the same thing: the named
    // bits are cleared.
    case DENY_ACCESS:
    case REVOKE_ACCESS:
        permissions &= ~groupAndOthers;
        return ERROR_SUCCESS;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

// The permission bits a file's list stands for; kErrorNoneMapped for an entry of another account.
DWORD PermissionsOfAcl(const ACL* acl, mode_t& permissions) {
    // Starting from zero means that a trustee with no entry ends up with no access, the owner
    // included. A null list also gives 0 here, which suits SetEntriesInAclW; SetNamedSecurityInfoW
    // refuses null before calling.
    permissions = 0;
    if (acl == nullptr) {
        return ERROR_SUCCESS;
    }
    // Must precede ReadAces, which expects a list already found well formed. AclSize is a WORD, so
    // 0xFFFF admits the largest size it can state.
    if (AclLength(acl, 0xFFFF) == 0) {
        return ERROR_INVALID_ACL;
    }
    for (const AceView& ace : ReadAces(reinterpret_cast<const BYTE*>(acl))) {
        const FileTrustee trustee = FileTrusteeOf(ace.sid, ace.sidLength);
        if (trustee == FileTrustee::None) {
            return kErrorNoneMapped;
        }
        const auto bits = static_cast<mode_t>(PermissionBitsOf(ace.mask) << ShiftOf(trustee));
        permissions = ace.type == ACCESS_ALLOWED_ACE_TYPE ? (permissions | bits) : (permissions & ~bits);
    }
    return ERROR_SUCCESS;
}

// Inverse of PermissionBitsOf for the three bits: 05 becomes FILE_READ_DATA | FILE_EXECUTE, which
// reads back as 05.
ACCESS_MASK MaskOfBits(mode_t bits) {
    return ((bits & 04) != 0 ? FILE_READ_DATA : 0) | ((bits & 02) != 0 ? FILE_WRITE_DATA : 0) |
           ((bits & 01) != 0 ? FILE_EXECUTE : 0);
}

// The list that stands for the permission bits.
std::vector<BYTE> AclOfPermissions(mode_t permissions) {
    // sids and trustees are parallel arrays; index i must mean the same account in both.
    const SidBytes sids[] = {OwnerRightsSid(), TrusteeSid(Trustee::AuthenticatedUsers, 0),
                             TrusteeSid(Trustee::Everyone, 0)};
    const FileTrustee trustees[] = {FileTrustee::Owner, FileTrustee::Group, FileTrustee::Other};
    std::size_t bytes = sizeof(ACL);
    for (const SidBytes& sid : sids) {
        // SidStart overlays the first four bytes of the SID, so its DWORD is subtracted to avoid
        // counting them twice. Each SID here has one sub-authority and takes 12 bytes, so an entry
        // takes 20 and the list 8 + 3 * 20 = 68.
        bytes += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sid.size();
    }
    std::vector<BYTE> block(bytes);
    auto* acl = reinterpret_cast<PACL>(block.data());
    InitializeAcl(acl, static_cast<DWORD>(bytes), ACL_REVISION);
    for (int i = 0; i < 3; ++i) {
        // For 0640 the three rounds give 06, 04 and 0. A trustee without rights still gets an
        // entry, with an empty mask.
        const auto bits = static_cast<mode_t>((permissions >> ShiftOf(trustees[i])) & 07);
        AddAccessAllowedAce(acl, ACL_REVISION, MaskOfBits(bits), const_cast<BYTE*>(sids[i].data()));
    }
    return block;
}

// A LocalAlloc'd copy of the bytes.
void* LocalCopy(const std::vector<BYTE>& bytes) {
    void* copy = LocalAlloc(LPTR, bytes.size());
    if (copy != nullptr) {
        std::memcpy(copy, bytes.data(), bytes.size());
    }
    return copy;
}

// Hands back the host path along with the mode, so that a later chmod acts on the same path. stat
// follows symbolic links, so the mode is that of the target.
DWORD StatFile(LPCWSTR name, std::string& host, struct stat& st) {
    if (name == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    host = ToHostPath(name);
    if (host.empty()) {
        return ERROR_PATH_NOT_FOUND;
    }
    if (::stat(host.c_str(), &st) != 0) {
        return FileErrorFromErrno(errno, host);
    }
    return ERROR_SUCCESS;
}

// Accepted by both named-object calls and then ignored.
constexpr SECURITY_INFORMATION kInheritanceFlags =
    UNPROTECTED_DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;

} // namespace
} // namespace platform

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                              DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                              DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                              DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid) {
    if (pIdentifierAuthority == nullptr || pSid == nullptr ||
        nSubAuthorityCount > platform::kMaxAllocatedSubAuthorities) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Gathered into an array so that the first nSubAuthorityCount can be copied in one go; the
    // rest are ignored.
    const DWORD subAuthorities[] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                                    nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
    // For S-1-5-32-544, two sub-authorities follow the 8-byte header, 16 bytes in all. The array
    // form of new pairs with delete[] in FreeSid, so this SID must not go to LocalFree.
    auto* sid = new (std::nothrow) BYTE[platform::kSidHeaderBytes + nSubAuthorityCount * sizeof(DWORD)];
    if (sid == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    sid[0] = platform::kSidRevision;
    sid[1] = nSubAuthorityCount;
    std::memcpy(sid + 2, pIdentifierAuthority->Value, sizeof pIdentifierAuthority->Value);
    std::memcpy(sid + platform::kSidHeaderBytes, subAuthorities, nSubAuthorityCount * sizeof(DWORD));
    *pSid = sid;
    return TRUE;
}

// Takes just SIDs from AllocateAndInitializeSid. Null is harmless, as delete[] ignores it.
PVOID FreeSid(PSID pSid) {
    delete[] static_cast<BYTE*>(pSid);
    return nullptr;
}

BOOL EqualSid(PSID pSid1, PSID pSid2) {
    const std::size_t length1 = platform::SidLength(pSid1, platform::kMaxSid);
    const std::size_t length2 = platform::SidLength(pSid2, platform::kMaxSid);
    if (length1 == 0 || length2 == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Clearing the last error lets a caller tell FALSE for two different SIDs from FALSE for an
    // invalid one.
    SetLastError(ERROR_SUCCESS);
    // Lengths are compared first, so memcmp stays within both SIDs.
    return length1 == length2 && std::memcmp(pSid1, pSid2, length1) == 0;
}

DWORD GetNamedSecurityInfoW(LPCWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                            PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                            PSECURITY_DESCRIPTOR* ppSecurityDescriptor) {
    return platform::GuardError([&]() -> DWORD {
        if (ObjectType != SE_FILE_OBJECT || ppSecurityDescriptor == nullptr) {
            return ERROR_INVALID_PARAMETER;
        }
        if ((SecurityInfo & ~(DACL_SECURITY_INFORMATION | platform::kInheritanceFlags)) != 0 ||
            ppsidOwner != nullptr || ppsidGroup != nullptr || ppSacl != nullptr) {
            return ERROR_NOT_SUPPORTED;
        }
        std::string host;
        struct stat st {};
        if (const DWORD error = platform::StatFile(pObjectName, host, st); error != ERROR_SUCCESS) {
            return error;
        }
        // Masking with 0777 drops the file type and the setuid, setgid and sticky bits, which the
        // list cannot express.
        std::vector<BYTE> dacl = platform::AclOfPermissions(st.st_mode & 0777);
        SECURITY_DESCRIPTOR absolute{};
        InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
        // The absolute descriptor points into dacl, which therefore has to live until
        // MakeSelfRelativeSD has copied it.
        SetSecurityDescriptorDacl(&absolute, TRUE, reinterpret_cast<PACL>(dacl.data()), FALSE);
        // This is the length of the self-relative form, not of the absolute structure being passed
        // in.
        DWORD bytes = GetSecurityDescriptorLength(&absolute);
        void* descriptor = LocalAlloc(LPTR, bytes);
        if (descriptor == nullptr) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        MakeSelfRelativeSD(&absolute, descriptor, &bytes);
        *ppSecurityDescriptor = descriptor;
        // The list is found through its offset in the header, so *ppDacl is an address inside the
        // descriptor and must not be freed by itself.
        if (ppDacl != nullptr) {
            SECURITY_DESCRIPTOR_RELATIVE relative{};
            std::memcpy(&relative, descriptor, sizeof relative);
            *ppDacl = reinterpret_cast<PACL>(static_cast<BYTE*>(descriptor) + relative.Dacl);
        }
        return ERROR_SUCCESS;
    });
}

DWORD SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries, PACL OldAcl,
                       PACL* NewAcl) {
    // A null entry array is fine with a count of 0; the result is then OldAcl rebuilt in the
    // three-entry form.
    if (NewAcl == nullptr || (cCountOfExplicitEntries > 0 && pListOfExplicitEntries == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    mode_t permissions = 0;
    if (const DWORD error = platform::PermissionsOfAcl(OldAcl, permissions); error != ERROR_SUCCESS) {
        return error;
    }
    // Entries take effect in array order, each on the bits left by the one before. Starting from
    // 0700, granting read to Everyone gives 0744. An error returns before *NewAcl is written, and
    // OldAcl is never modified.
    for (ULONG i = 0; i < cCountOfExplicitEntries; ++i) {
        if (const DWORD error = platform::ApplyEntry(pListOfExplicitEntries[i], permissions);
            error != ERROR_SUCCESS) {
            return error;
        }
    }
    auto* acl = static_cast<PACL>(platform::LocalCopy(platform::AclOfPermissions(permissions)));
    if (acl == nullptr) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *NewAcl = acl;
    return ERROR_SUCCESS;
}

DWORD SetNamedSecurityInfoW(LPWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                            PSID psidOwner, PSID psidGroup, PACL pDacl, PACL pSacl) {
    return platform::GuardError([&]() -> DWORD {
        if (ObjectType != SE_FILE_OBJECT || (SecurityInfo & DACL_SECURITY_INFORMATION) == 0) {
            return ERROR_INVALID_PARAMETER;
        }
        if ((SecurityInfo & ~(DACL_SECURITY_INFORMATION | platform::kInheritanceFlags)) != 0 ||
            psidOwner != nullptr || psidGroup != nullptr || pSacl != nullptr) {
            return ERROR_NOT_SUPPORTED;
        }
        if (pDacl == nullptr) {
            // A null list would open the file to everyone; nothing here needs that.
            return ERROR_INVALID_PARAMETER;
        }
        std::string host;
        struct stat st {};
        if (const DWORD error = platform::StatFile(pObjectName, host, st); error != ERROR_SUCCESS) {
            return error;
        }
        // The list is the complete new state, not a change to the old one: bits it does not grant
        // are removed from the file.
        mode_t permissions = 0;
        if (const DWORD error = platform::PermissionsOfAcl(pDacl, permissions); error != ERROR_SUCCESS) {
            return error;
        }
        // chmod replaces the whole mode, so the setuid, setgid and sticky bits are carried over
        // from stat: a file at 02755 given a list for 0700 ends at 02700.
        const mode_t mode = (st.st_mode & 07000) | (permissions & 0777);
        if (::chmod(host.c_str(), mode) != 0) {
            return platform::FileErrorFromErrno(errno, host);
        }
        return ERROR_SUCCESS;
    });
}
