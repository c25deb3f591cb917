// The registrar: runs registration scripts (rgs_script.h) with the caller's replacement
// variables, to register or to unregister, machine-wide or per user.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ole32/com_errors.h"
#include "platform/oleaut32/bstr.h"

class CRegObject {
public:
    // Lookups ignore letter case and the first definition of a name wins, so a caller's own
    // variable hides a later common one of the same name. E_INVALIDARG for a null or empty name
    // or a null text.
    HRESULT AddReplacement(LPCOLESTR lpszKey, LPCOLESTR lpszItem);
    HRESULT ClearReplacements();

    // The script is read whole first: a malformed one gives DISP_E_EXCEPTION and writes nothing.
    // Otherwise the first registry failure, as an HRESULT.
    HRESULT StringRegister(LPCOLESTR bstrData);
    HRESULT StringUnregister(LPCOLESTR bstrData);

    // Per user, HKCR in a script stands for HKCU\Software\Classes.
    void SetPerUserRegistration(bool perUser) { m_perUser = perUser; }
    bool PerUserRegistration() const { return m_perUser; }

private:
    HRESULT Run(LPCOLESTR script, bool doRegister);

    std::vector<std::pair<std::u16string, std::u16string>> m_replacements;
    bool m_perUser = false;
};

// The class library's switch between machine-wide and per-user registration. It is the calling
// module's own (each module that includes this header keeps one), as each server module decides
// for itself, e.g. in DllInstall("user").
inline bool& AtlPerUserRegistrationSwitch() {
    static bool perUser = false;
    return perUser;
}
inline HRESULT AtlSetPerUserRegistration(bool bEnable) {
    AtlPerUserRegistrationSwitch() = bEnable;
    return S_OK;
}
inline HRESULT AtlGetPerUserRegistration(bool* pbEnabled) {
    if (pbEnabled == nullptr) {
        return E_POINTER;
    }
    *pbEnabled = AtlPerUserRegistrationSwitch();
    return S_OK;
}
