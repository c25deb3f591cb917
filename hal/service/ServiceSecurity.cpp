// Building a security descriptor from the process's or the thread's token, with its access list of well-known
// SIDs.
#include "hal/service/ServiceSecurity.h"

#include "platform/advapi32/security_descriptor.h"
#include "platform/advapi32/tokens.h"

namespace {

// Zero needs its own case because HRESULT_FROM_WIN32(0) is S_OK, which would report a failed step
// as success. Error 5, for example, becomes 0x80070005. Call it straight after the failing step,
// before another call can change the last error.
HRESULT LastErrorResult() {
    const DWORD dwError = GetLastError();
    return dwError == 0 ? E_FAIL : HRESULT_FROM_WIN32(dwError);
}

// A well-known SID of the NT authority, freed with FreeSid.
PSID MakeSid(BYTE nCount, DWORD dwFirst, DWORD dwSecond) {
    // nCount says how many subauthorities the SID has; with 1, dwSecond is not part of it.
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID pSid = nullptr;
    if (!AllocateAndInitializeSid(&authority, nCount, dwFirst, dwSecond, 0, 0, 0, 0, 0, 0, &pSid)) {
        return nullptr;
    }
    return pSid;
}

} // namespace

HRESULT BuildTokenDescriptor(DWORD dwMask, bool bThreadFirst, std::vector<BYTE>* pDescriptor) {
    HANDLE hToken = nullptr;
    // OpenThreadToken fails on a thread that does not impersonate, and the process token is then
    // opened instead. TRUE makes the access check use the process's identity, not the impersonated
    // client's.
    if (!(bThreadFirst && OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &hToken)) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) {
        return LastErrorResult();
    }
    DWORD cbUser = 0;
    // This call is expected to fail; it only reports the size needed. If it reports none, the
    // buffer still gets room for a TOKEN_USER and the second call yields the error to return.
    GetTokenInformation(hToken, TokenUser, nullptr, 0, &cbUser);
    std::vector<BYTE> user(cbUser == 0 ? sizeof(TOKEN_USER) : cbUser);
    const BOOL bUser =
        GetTokenInformation(hToken, TokenUser, user.data(), static_cast<DWORD>(user.size()), &cbUser);
    // Taken before CloseHandle, which could replace the last error.
    const HRESULT hrUser = bUser ? S_OK : LastErrorResult();
    CloseHandle(hToken);
    if (FAILED(hrUser)) {
        return hrUser;
    }
    // Points into the user buffer, which therefore has to live until the self-relative copy is
    // made.
    PSID pOwner = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;

    PSID pSystem = MakeSid(1, SECURITY_LOCAL_SYSTEM_RID, 0);
    PSID pAdmins = MakeSid(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    PSID pUsers = MakeSid(1, SECURITY_AUTHENTICATED_USER_RID, 0);
    HRESULT hr = (pSystem != nullptr && pAdmins != nullptr && pUsers != nullptr) ? S_OK : LastErrorResult();
    std::vector<BYTE> acl;
    SECURITY_DESCRIPTOR absolute{};
    if (SUCCEEDED(hr)) {
        // ACCESS_ALLOWED_ACE already counts the first four bytes of its SID, so this sum is 12
        // bytes more than needed. Adding 3 and masking rounds up to a multiple of four, as an ACL
        // requires: 8 + 36 + 12 + 16 + 12 = 84, then 87 masked gives 84.
        const DWORD cbAcl =
            static_cast<DWORD>(sizeof(ACL) + 3 * sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(pSystem) +
                               GetLengthSid(pAdmins) + GetLengthSid(pUsers) + 3) &
            ~3u;
        acl.resize(cbAcl);
        auto* pAcl = reinterpret_cast<PACL>(acl.data());
        // The chain stops at the first step that fails, so the last error belongs to that step.
        // The list and the descriptor each have to be initialised before anything is put in them.
        const bool bBuilt = InitializeAcl(pAcl, cbAcl, ACL_REVISION) &&
                            AddAccessAllowedAce(pAcl, ACL_REVISION, dwMask, pSystem) &&
                            AddAccessAllowedAce(pAcl, ACL_REVISION, dwMask, pAdmins) &&
                            AddAccessAllowedAce(pAcl, ACL_REVISION, dwMask, pUsers) &&
                            InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION) &&
                            SetSecurityDescriptorOwner(&absolute, pOwner, FALSE) &&
                            SetSecurityDescriptorGroup(&absolute, pOwner, FALSE) &&
                            SetSecurityDescriptorDacl(&absolute, TRUE, pAcl, FALSE);
        if (!bBuilt) {
            hr = LastErrorResult();
        }
    }
    if (SUCCEEDED(hr)) {
        DWORD cbRelative = 0;
        // The absolute descriptor only points at the user and acl buffers, which end with this
        // function. The self-relative form carries its own copies; the first call asks for its
        // size.
        MakeSelfRelativeSD(&absolute, nullptr, &cbRelative);
        pDescriptor->assign(cbRelative, 0);
        if (cbRelative == 0 || !MakeSelfRelativeSD(&absolute, pDescriptor->data(), &cbRelative)) {
            hr = LastErrorResult();
            // A failed conversion leaves the vector empty, while a failure before this block
            // leaves the caller's contents as they were.
            pDescriptor->clear();
        }
    }
    // Reached on success and failure alike once the SIDs were requested. The access list holds
    // copies of them, so they can go here.
    for (PSID pSid : {pSystem, pAdmins, pUsers}) {
        if (pSid != nullptr) {
            FreeSid(pSid);
        }
    }
    return hr;
}
