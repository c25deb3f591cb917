// The two privilege tests that decide what a user may change: an elevated administrator holds
// the Administrators group enabled; a member of the group in a filtered (not elevated) process
// holds it for deny only, which IsAdminGroupMember still counts.
#include <vector>

#include "platform/advapi32/security.h"
#include "platform/advapi32/tokens.h"
#include "platform/core/handle_table.h"
#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"

namespace {

// BUILTIN\Administrators, freed when the holder goes.
class AdministratorsSid {
public:
    AdministratorsSid() {
        SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
        if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                      0, 0, 0, 0, 0, &m_pSid)) {
            m_pSid = nullptr;
        }
    }
    ~AdministratorsSid() {
        if (m_pSid != nullptr) {
            FreeSid(m_pSid);
        }
    }
    AdministratorsSid(const AdministratorsSid&) = delete;
    AdministratorsSid& operator=(const AdministratorsSid&) = delete;

    PSID Get() const { return m_pSid; }

private:
    PSID m_pSid = nullptr;
};

} // namespace

BOOL CNHScannerQTModuleBase::IsElevatedAdmin() {
    AdministratorsSid administrators;
    if (administrators.Get() == nullptr) {
        return FALSE;
    }
    BOOL bMember = FALSE;
    if (!CheckTokenMembership(nullptr, administrators.Get(), &bMember)) {
        return FALSE;
    }
    return bMember;
}

BOOL CNHScannerQTModuleBase::IsAdminGroupMember() {
    HANDLE hToken = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &hToken) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) {
        return FALSE;
    }
    BOOL bMember = FALSE;
    DWORD dwSize = 0;
    GetTokenInformation(hToken, TokenGroups, nullptr, 0, &dwSize);
    AdministratorsSid administrators;
    if (dwSize != 0 && administrators.Get() != nullptr) {
        std::vector<BYTE> buffer(dwSize);
        if (GetTokenInformation(hToken, TokenGroups, buffer.data(), dwSize, &dwSize)) {
            const auto* pGroups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
            const SID_AND_ATTRIBUTES* pEntries = pGroups->Groups;
            for (DWORD i = 0; i < pGroups->GroupCount && !bMember; ++i) {
                bMember = EqualSid(pEntries[i].Sid, administrators.Get());
            }
        }
    }
    CloseHandle(hToken);
    return bMember;
}
