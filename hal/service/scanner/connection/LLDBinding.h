// scanlld bound at run time: the module loaded by its bare file name (the process's Path leads
// with the maker's common-files folder) and its two exports looked up by name.
#pragma once

#include <string>

#include "interfaces/ScanLLD.h"
#include "platform/atl/ccombstr.h"
#include "platform/win32.h"

class CLogClient;

class CLLDBinding {
public:
    CLLDBinding() = default;
    ~CLLDBinding() { Unload(); }
    CLLDBinding(const CLLDBinding&) = delete;
    CLLDBinding& operator=(const CLLDBinding&) = delete;

    // Loads the module and binds both exports, logging what fails through log; unbound when the
    // module or either export is missing.
    void Load(const std::u16string& strLLDName, CLogClient& log);
    // Forgets both entry points and unloads the module.
    void Unload();
    bool IsBound() const { return m_hModule != nullptr; }

    // One call of the driver's Control; the Result text lands in bstrResult. True on success.
    bool Control(void* pvDevHandle, DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn,
                 SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut, CComBSTR& bstrResult) const;
    PFN_LLD_READ ReadEntry() const { return m_pfnRead; }

private:
    HMODULE m_hModule = nullptr;
    PFN_LLD_CONTROL m_pfnControl = nullptr;
    PFN_LLD_READ m_pfnRead = nullptr;
};
