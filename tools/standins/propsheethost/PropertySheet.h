// The property sheet of the scanner's properties: a sheet window with its tab control, one page
// window for each page the library offers and the OK, Cancel and Apply buttons, all window
// records. A page is created when it is first activated; Apply and OK send the apply notice to
// every page that exists, OK and Cancel then destroy the pages. A page's changed notice
// (PSM_CHANGED) enables Apply, an apply disables it again.
#pragma once

#include <string>
#include <vector>

#include "platform/user32/window_records.h"
#include "tools/standins/propsheethost/PanelLibrary.h"

namespace propsheethost {

struct SheetSize {
    int iWidth = 420;
    int iHeight = 340;
};

class PropertySheet {
public:
    PropertySheet(PanelLibrary& library, const SheetSize& size);
    ~PropertySheet();
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    int PageCount() const { return static_cast<int>(m_Pages.size()); }
    std::u16string PageName(int iPage) const { return m_Pages[iPage].strName; }

    // Shows the page, creating it the first time; false when the library could not make it
    // (the page may be tried again with a later activation).
    bool Activate(int iPage, bool* pbCreated);
    // PSN_APPLY to every page that exists.
    void Apply();
    // Destroys every page that exists; the sheet is closed afterwards.
    void Close();
    bool IsClosed() const { return m_bClosed; }
    bool IsApplyEnabled() const;
    bool IsCreated(int iPage) const { return m_Pages[iPage].bCreated; }

    // "name left top right bottom" lines for the sheet's windows, in screen coordinates.
    std::vector<std::string> Geometry() const;

    HWND Sheet() const { return m_hSheet; }

private:
    struct Page {
        std::u16string strName;
        HWND hWindow = nullptr;
        bool bCreated = false;
    };

    static LRESULT SheetProcedure(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static void PageChanged(void* pUserData, int iChanged);

    PanelLibrary& m_Library;
    HWND m_hSheet = nullptr;
    HWND m_hTab = nullptr;
    HWND m_hOK = nullptr;
    HWND m_hCancel = nullptr;
    HWND m_hApply = nullptr;
    std::vector<Page> m_Pages;
    bool m_bClosed = false;
};

} // namespace propsheethost
