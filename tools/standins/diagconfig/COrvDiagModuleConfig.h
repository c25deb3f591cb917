// One module's configuration as it stood when it was asked for: its name and components.
#pragma once

#include <string>
#include <vector>

#include "interfaces/OrvDiagConfig.h"
#include "platform/ole32/com_object.h"

// Keeps its own copy of a name and component list that COrvDiagConfig::GetModuleConfig read from
// the file, so later edits show only in a newly requested object.
class COrvDiagModuleConfig : public platform::DispatchWithoutTypeInfo<IOrvDiagModuleConfig>,
                             public platform::ComObjectRoot {
public:
    COrvDiagModuleConfig(std::u16string name, std::vector<std::u16string> components)
        : m_strName(std::move(name)), m_components(std::move(components)) {}

    HRESULT STDMETHODCALLTYPE get_Name(BSTR* pbstrName) override;
    HRESULT STDMETHODCALLTYPE get_ComponentName(LONG lIndex, BSTR* pbstrName) override;
    HRESULT STDMETHODCALLTYPE get_ComponentCount(LONG* plCount) override;

protected:
    void* FindInterface(REFIID riid) override;

private:
    // Both members are const and set once, which is why the getters take no lock.
    const std::u16string m_strName;
    const std::vector<std::u16string> m_components;
};
