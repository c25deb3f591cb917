#include "platform/advapi32/security.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/winapi/errors.h"
#include "platform/kernel32/file/files.h"
#include "platform/core/entry_guard.h"
#include "platform/core/prefix.h"

// The access list of a file: the permission bits it stands for.
struct ACL {
    mode_t permissions;
};

namespace platform {
namespace {

constexpr DWORD kErrorNoneMapped = 1332;
constexpr BYTE kSidRevision = 1;
constexpr BYTE kMaxSubAuthorities = 8;
constexpr std::size_t kSidHeaderBytes = 8;

// What GetNamedSecurityInfoW hands out: the descriptor with its access list inside.
struct FileSecurityDescriptor {
    ACL dacl;
};

// The fields of a SID, read from its Windows layout: revision, count, authority, sub-authorities.
struct SidView {
    BYTE count = 0;
    SID_IDENTIFIER_AUTHORITY authority{};
    DWORD subAuthorities[kMaxSubAuthorities]{};
};

bool ReadSid(PSID sid, SidView& view) {
    if (sid == nullptr) {
        return false;
    }
    const auto* bytes = static_cast<const BYTE*>(sid);
    if (bytes[0] != kSidRevision || bytes[1] > kMaxSubAuthorities) {
        return false;
    }
    view.count = bytes[1];
    std::memcpy(view.authority.Value, bytes + 2, sizeof view.authority.Value);
    std::memcpy(view.subAuthorities, bytes + kSidHeaderBytes, view.count * sizeof(DWORD));
    return true;
}

bool IsAuthority(const SidView& sid, const SID_IDENTIFIER_AUTHORITY& authority) {
    return std::memcmp(sid.authority.Value, authority.Value, sizeof authority.Value) == 0;
}

// Authenticated Users and Everyone: on the host, the group and other permission bits.
bool StandsForEveryAccount(PSID sid) {
    SidView view;
    if (!ReadSid(sid, view) || view.count != 1) {
        return false;
    }
    return (IsAuthority(view, SECURITY_NT_AUTHORITY) &&
            view.subAuthorities[0] == SECURITY_AUTHENTICATED_USER_RID) ||
           (IsAuthority(view, SECURITY_WORLD_SID_AUTHORITY) && view.subAuthorities[0] == SECURITY_WORLD_RID);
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

DWORD ApplyEntry(const EXPLICIT_ACCESS_W& entry, mode_t& permissions) {
    if (entry.grfAccessMode == NOT_USED_ACCESS) {
        return ERROR_SUCCESS;
    }
    if (entry.Trustee.TrusteeForm != TRUSTEE_IS_SID) {
        return ERROR_INVALID_PARAMETER;
    }
    if (!StandsForEveryAccount(reinterpret_cast<PSID>(entry.Trustee.ptstrName))) {
        return kErrorNoneMapped;
    }
    const mode_t bits = PermissionBitsOf(entry.grfAccessPermissions);
    const mode_t groupAndOthers = static_cast<mode_t>((bits << 3) | bits);
    switch (entry.grfAccessMode) {
    case GRANT_ACCESS:
        permissions |= groupAndOthers;
        return ERROR_SUCCESS;
    case SET_ACCESS:
        permissions = (permissions & ~static_cast<mode_t>(077)) | groupAndOthers;
        return ERROR_SUCCESS;
    case DENY_ACCESS:
    case REVOKE_ACCESS:
        permissions &= ~groupAndOthers;
        return ERROR_SUCCESS;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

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

constexpr SECURITY_INFORMATION kInheritanceFlags =
    UNPROTECTED_DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;

} // namespace
} // namespace platform

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                              DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                              DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                              DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid) {
    if (pIdentifierAuthority == nullptr || pSid == nullptr ||
        nSubAuthorityCount > platform::kMaxSubAuthorities) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD subAuthorities[] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                                    nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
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

PVOID FreeSid(PSID pSid) {
    delete[] static_cast<BYTE*>(pSid);
    return nullptr;
}

BOOL EqualSid(PSID pSid1, PSID pSid2) {
    platform::SidView a;
    platform::SidView b;
    if (!platform::ReadSid(pSid1, a) || !platform::ReadSid(pSid2, b)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return a.count == b.count && platform::IsAuthority(a, b.authority) &&
           std::memcmp(a.subAuthorities, b.subAuthorities, a.count * sizeof(DWORD)) == 0;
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
        auto* descriptor = static_cast<platform::FileSecurityDescriptor*>(
            LocalAlloc(LPTR, sizeof(platform::FileSecurityDescriptor)));
        if (descriptor == nullptr) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        descriptor->dacl.permissions = st.st_mode & 0777;
        *ppSecurityDescriptor = descriptor;
        if (ppDacl != nullptr) {
            *ppDacl = &descriptor->dacl;
        }
        return ERROR_SUCCESS;
    });
}

DWORD SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries, PACL OldAcl,
                       PACL* NewAcl) {
    if (NewAcl == nullptr || (cCountOfExplicitEntries > 0 && pListOfExplicitEntries == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    mode_t permissions = OldAcl != nullptr ? OldAcl->permissions : 0;
    for (ULONG i = 0; i < cCountOfExplicitEntries; ++i) {
        if (const DWORD error = platform::ApplyEntry(pListOfExplicitEntries[i], permissions);
            error != ERROR_SUCCESS) {
            return error;
        }
    }
    auto* acl = static_cast<ACL*>(LocalAlloc(LPTR, sizeof(ACL)));
    if (acl == nullptr) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    acl->permissions = permissions;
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
        const mode_t mode = (st.st_mode & 07000) | (pDacl->permissions & 0777);
        if (::chmod(host.c_str(), mode) != 0) {
            return platform::FileErrorFromErrno(errno, host);
        }
        return ERROR_SUCCESS;
    });
}
