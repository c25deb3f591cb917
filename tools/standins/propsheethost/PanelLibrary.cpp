#include "tools/standins/propsheethost/PanelLibrary.h"

#include "platform/advapi32/registry/registry.h"
#include "platform/text/unicode.h"

namespace propsheethost {
namespace {

constexpr char16_t kStillImageClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\";

bool ReadText(HKEY hKey, const char16_t* pszName, std::u16string* pstrValue) {
    WCHAR buffer[512] = {};
    DWORD dwSize = sizeof(buffer) - sizeof(WCHAR);
    DWORD dwType = 0;
    if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer), &dwSize) !=
            ERROR_SUCCESS ||
        dwType != REG_SZ) {
        return false;
    }
    *pstrValue = std::u16string(buffer);
    return true;
}

template <typename Function> bool Bind(HMODULE hModule, const char* pszName, Function* pFunction) {
    *pFunction = reinterpret_cast<Function>(GetProcAddress(hModule, pszName));
    return *pFunction != nullptr;
}

} // namespace

PanelLibrary::~PanelLibrary() {
    if (m_hModule != nullptr) {
        FreeLibrary(m_hModule);
    }
}

bool PanelLibrary::Load(const std::u16string& strDriverKey, std::string* pstrError) {
    HKEY hKey = nullptr;
    const std::u16string strKey = kStillImageClassKey + strDriverKey;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        *pstrError = "no driver key " + platform::Utf16ToUtf8(strDriverKey);
        return false;
    }
    std::u16string strLibrary;
    const bool bRead = ReadText(hKey, u"CONFIG_UI", &strLibrary) && ReadText(hKey, u"HAL_CLSID", &m_strHALClsid);
    RegCloseKey(hKey);
    if (!bRead) {
        *pstrError = "the driver key lacks CONFIG_UI or HAL_CLSID";
        return false;
    }
    m_hModule = LoadLibraryW(strLibrary.c_str());
    if (m_hModule == nullptr) {
        *pstrError = "cannot load " + platform::Utf16ToUtf8(strLibrary) + " (" + std::to_string(GetLastError()) + ")";
        return false;
    }
    if (!Bind(m_hModule, "GetHWPPCount", &GetHWPPCount) || !Bind(m_hModule, "GetHWPPName", &GetHWPPName) ||
        !Bind(m_hModule, "CreateHWPropPage", &CreateHWPropPage) ||
        !Bind(m_hModule, "DestroyHWPropPage", &DestroyHWPropPage) ||
        !Bind(m_hModule, "ApplyChanges", &ApplyChanges)) {
        *pstrError = platform::Utf16ToUtf8(strLibrary) + " lacks a page export";
        return false;
    }
    Bind(m_hModule, "SaveHWPropPagePicture", &SaveHWPropPagePicture);
    Bind(m_hModule, "ClickHWPropPageControl", &ClickHWPropPageControl);
    return true;
}

} // namespace propsheethost
