// CRegObject: its replacements, and registering and unregistering from script text.
#include "platform/atl/registrar.h"

#include "platform/atl/rgs_apply.h"
#include "platform/atl/rgs_script.h"
#include "platform/text/unicode.h"

namespace {

// Keeps a list of named replacement texts and runs script text with them, for registration or
// unregistration. A run wraps the list in a lookup object, parses the whole script through it into
// root blocks, and passes these on to be applied to the registry. The lookup object refers to the
// registrar's list without copying it, so it is only good while that list lives and is left
// unchanged, as it is during a run. Replacements must therefore be added before the run that uses
// them.
class ReplacementList final : public platform::RgsVariables {
public:
    explicit ReplacementList(const std::vector<std::pair<std::u16string, std::u16string>>& list)
        : m_list(list) {}

    bool Find(std::u16string_view name, std::u16string& value) const override {
        for (const auto& [key, item] : m_list) {
            if (platform::EqualsNoCase(key, name)) {
                value = item;
                return true;
            }
        }
        return false;
    }

private:
    const std::vector<std::pair<std::u16string, std::u16string>>& m_list;
};

} // namespace

HRESULT CRegObject::AddReplacement(LPCOLESTR lpszKey, LPCOLESTR lpszItem) {
    if (lpszKey == nullptr || lpszKey[0] == 0 || lpszItem == nullptr) {
        return E_INVALIDARG;
    }
    const std::u16string key(lpszKey);
    // Keys are compared without letter case, so adding "Module" after "MODULE" keeps the first
    // text and still answers S_OK.
    for (const auto& [existing, item] : m_replacements) {
        if (platform::EqualsNoCase(existing, key)) {
            return S_OK;
        }
    }
    m_replacements.emplace_back(key, std::u16string(lpszItem));
    return S_OK;
}

HRESULT CRegObject::ClearReplacements() {
    m_replacements.clear();
    return S_OK;
}

HRESULT CRegObject::StringRegister(LPCOLESTR bstrData) {
    return Run(bstrData, true);
}

HRESULT CRegObject::StringUnregister(LPCOLESTR bstrData) {
    return Run(bstrData, false);
}

HRESULT CRegObject::Run(LPCOLESTR script, bool doRegister) {
    if (script == nullptr) {
        return E_INVALIDARG;
    }
    std::vector<platform::RgsRootBlock> blocks;
    const ReplacementList variables(m_replacements);
    // Parsing finishes before the registry is opened, so a malformed script changes nothing there.
    if (const HRESULT hr = platform::ParseRgsScript(script, variables, blocks); FAILED(hr)) {
        return hr;
    }
    return doRegister ? platform::RegisterRgsScript(blocks, m_perUser)
                      : platform::UnregisterRgsScript(blocks, m_perUser);
}
