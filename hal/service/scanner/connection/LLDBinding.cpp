// CLLDBinding: loading scanlld by its name and looking up its exports, each failure logged.
#include "hal/service/scanner/connection/LLDBinding.h"

#include "support/log/LogLine.h"

// Works on local variables and sets the members only once both exports are found, so a failed load
// leaves the object as it was. Call it on an unbound object, since the members are overwritten
// without an unload.
void CLLDBinding::Load(const std::u16string& strLLDName, CLogClient& log) {
    KRN_LOG_INFO(log, u"Attempting to load LLD named %s", strLLDName.c_str());
    HMODULE hModule = LoadLibraryW(strLLDName.c_str());
    if (hModule == nullptr) {
        KRN_LOG_ERROR(log, u"Failed to Load LLD Name: %s, GetLastError=0x%08X", strLLDName.c_str(),
                      static_cast<unsigned>(GetLastError()));
        return;
    }
    auto pfnControl = reinterpret_cast<PFN_LLD_CONTROL>(GetProcAddress(hModule, kLLDControlExport));
    // Does not return yet, so that a missing Read is logged in the same attempt.
    if (pfnControl == nullptr) {
        KRN_LOG_ERROR(log, u"Failed to import Control function, GetLastError=0x%08X",
                      static_cast<unsigned>(GetLastError()));
    }
    auto pfnRead = reinterpret_cast<PFN_LLD_READ>(GetProcAddress(hModule, kLLDReadExport));
    if (pfnRead == nullptr) {
        KRN_LOG_ERROR(log, u"Failed to import Read function, GetLastError=0x%08X",
                      static_cast<unsigned>(GetLastError()));
    }
    if (pfnControl == nullptr || pfnRead == nullptr) {
        FreeLibrary(hModule);
        return;
    }
    m_hModule = hModule;
    m_pfnControl = pfnControl;
    m_pfnRead = pfnRead;
}

void CLLDBinding::Unload() {
    // The entry points are cleared before the module goes, so neither is left pointing into
    // unloaded code. A second call finds nothing to free.
    m_pfnControl = nullptr;
    m_pfnRead = nullptr;
    if (m_hModule != nullptr) {
        FreeLibrary(m_hModule);
        m_hModule = nullptr;
    }
}

bool CLLDBinding::Control(void* pvDevHandle, DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn,
                          SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut, CComBSTR& bstrResult) const {
    // Emptied first, so an unbound call does not leave an earlier call's text behind.
    bstrResult.Empty();
    if (m_pfnControl == nullptr) {
        return false;
    }
    BSTR strResult = nullptr;
    const int iDone =
        m_pfnControl(pvDevHandle, dwControlCode, strIn, pstrOut, pIn, stSizeIn, pOut, pstSizeOut, &strResult);
    // Attach takes over the driver's string without copying it. This happens before success is
    // judged, so the text of a failed call reaches the caller too and is freed with bstrResult.
    bstrResult.Attach(strResult);
    return iDone != 0;
}
