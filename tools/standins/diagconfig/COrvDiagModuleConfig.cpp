// COrvDiagModuleConfig: its name and components.
#include "COrvDiagModuleConfig.h"

#include "BstrOut.h"
#include "DiagConfigFile.h"
#include "DiagConfigModule.h"

// Answers from the name and components stored at construction, while the file is still read on
// each call for the ModuleFail list, which can turn the answer into E_FAIL.
HRESULT COrvDiagModuleConfig::get_Name(BSTR* pbstrName) {
    if (diagconfig::CallFails(diagconfig::kModuleFailKey, 1)) {
        return E_FAIL;
    }
    return CopyOut(m_strName, pbstrName);
}

HRESULT COrvDiagModuleConfig::get_ComponentName(LONG lIndex, BSTR* pbstrName) {
    if (pbstrName != nullptr) {
        *pbstrName = nullptr;
    }
    if (diagconfig::CallFails(diagconfig::kModuleFailKey, 2)) {
        return E_FAIL;
    }
    // Indexes are 1-based: with two components, 1 and 2 are valid, while 0 and 3 give
    // E_INVALIDARG. Testing for less than 1 first keeps a negative index from becoming a huge
    // size_t.
    if (lIndex < 1 || static_cast<size_t>(lIndex) > m_components.size()) {
        return E_INVALIDARG;
    }
    return CopyOut(m_components[static_cast<size_t>(lIndex - 1)], pbstrName);
}

HRESULT COrvDiagModuleConfig::get_ComponentCount(LONG* plCount) {
    if (plCount == nullptr) {
        return E_POINTER;
    }
    if (diagconfig::CallFails(diagconfig::kModuleFailKey, 3)) {
        return E_FAIL;
    }
    *plCount = static_cast<LONG>(m_components.size());
    return S_OK;
}

void* COrvDiagModuleConfig::FindInterface(REFIID riid) {
    if (IsEqualIID(riid, IID_IOrvDiagModuleConfig) || IsEqualIID(riid, IID_IDispatch)) {
        return static_cast<IOrvDiagModuleConfig*>(this);
    }
    return nullptr;
}
