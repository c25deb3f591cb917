// PanelLibrary: the library named by the driver key loaded and its exports bound.
#include "tools/standins/propsheethost/PanelLibrary.h"

#include "platform/text/unicode.h"
#include "tools/scannerstack/InstalledScanner.h"

#include <optional>

namespace propsheethost {
namespace {

// The pointer is written whether or not the lookup succeeds, so a missing export leaves it null.
// That null is what a caller tests before using an optional export.
template <typename Function> bool Bind(HMODULE hModule, const char* pszName, Function* pFunction) {
    *pFunction = reinterpret_cast<Function>(GetProcAddress(hModule, pszName));
    return *pFunction != nullptr;
}

} // namespace

PanelLibrary::~PanelLibrary() {
    // The handle is null when Load failed before or at LoadLibraryW. The bound function pointers
    // lead into this module, so a sheet using them has to be gone before the library object is.
    if (m_hModule != nullptr) {
        FreeLibrary(m_hModule);
    }
}

bool PanelLibrary::Load(const std::u16string& strDriverKey, std::string* pstrError) {
    const std::optional<scannerstack::InstalledScanner> scanner = scannerstack::ReadDriverKey(strDriverKey);
    if (!scanner) {
        *pstrError = "no driver key " + platform::Utf16ToUtf8(strDriverKey);
        return false;
    }
    if (scanner->configUi.empty() || scanner->halClass.empty()) {
        *pstrError = "the driver key lacks CONFIG_UI or HAL_CLSID";
        return false;
    }
    m_strHALClsid = scanner->halClass;
    const std::u16string& strLibrary = scanner->configUi;
    m_hModule = LoadLibraryW(strLibrary.c_str());
    if (m_hModule == nullptr) {
        *pstrError =
            "cannot load " + platform::Utf16ToUtf8(strLibrary) + " (" + std::to_string(GetLastError()) + ")";
        return false;
    }
    // The chain stops at the first missing export, and the later pointers keep their null. The
    // module stays in m_hModule, so the destructor frees it after this failure too.
    if (!Bind(m_hModule, "GetHWPPCount", &GetHWPPCount) || !Bind(m_hModule, "GetHWPPName", &GetHWPPName) ||
        !Bind(m_hModule, "CreateHWPropPage", &CreateHWPropPage) ||
        !Bind(m_hModule, "DestroyHWPropPage", &DestroyHWPropPage) ||
        !Bind(m_hModule, "ApplyChanges", &ApplyChanges)) {
        *pstrError = platform::Utf16ToUtf8(strLibrary) + " lacks a page export";
        return false;
    }
    // The results are ignored because a library without these two hooks is still usable.
    Bind(m_hModule, "SaveHWPropPagePicture", &SaveHWPropPagePicture);
    Bind(m_hModule, "ClickHWPropPageControl", &ClickHWPropPageControl);
    return true;
}

} // namespace propsheethost
