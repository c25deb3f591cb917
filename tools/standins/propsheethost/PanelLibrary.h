// The scanner's property-page library as a property-sheet host finds it: the driver key's
// CONFIG_UI names it and HAL_CLSID the scanner's HAL class; the library is loaded by that name
// and its page exports bound.
#pragma once

#include <string>

#include "platform/win32.h"
#include "ui/cfgpanel/propsheet/HWPropPageExports.h"

namespace propsheethost {

class PanelLibrary {
public:
    PanelLibrary() = default;
    ~PanelLibrary();
    PanelLibrary(const PanelLibrary&) = delete;
    PanelLibrary& operator=(const PanelLibrary&) = delete;

    // Reads the driver key (its instance name under the still-image class, "0000") and loads
    // the library; false with the reason.
    bool Load(const std::u16string& strDriverKey, std::string* pstrError);

    const std::u16string& HALClsid() const { return m_strHALClsid; }

    PFN_GetHWPPCount GetHWPPCount = nullptr;
    PFN_GetHWPPName GetHWPPName = nullptr;
    PFN_CreateHWPropPage CreateHWPropPage = nullptr;
    PFN_DestroyHWPropPage DestroyHWPropPage = nullptr;
    PFN_ApplyChanges ApplyChanges = nullptr;
    // The picture and click hooks, when the library has them.
    PFN_SaveHWPropPagePicture SaveHWPropPagePicture = nullptr;
    PFN_ClickHWPropPageControl ClickHWPropPageControl = nullptr;

private:
    HMODULE m_hModule = nullptr;
    std::u16string m_strHALClsid;
};

} // namespace propsheethost
