// PropertySheet: the sheet's window records and layout, its pages created and activated, and OK, Cancel and
// Apply.
#include "tools/standins/propsheethost/PropertySheet.h"

#include <unordered_map>

#include "platform/user32/property_sheet.h"

namespace propsheethost {
namespace {

// Sheet layout, in the sheet's client coordinates: the tab control inside a margin, the page
// windows over its display area below the tabs, the buttons in a row under it.
constexpr int kMargin = 7;
constexpr int kTabHeaderHeight = 21;
constexpr int kPageInset = 4;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;

// The sheet procedure finds its sheet by window.
std::unordered_map<HWND, PropertySheet*>& Sheets() {
    // Built on first use and shared by all sheets, so the static procedure can get from a window
    // back to its object.
    static std::unordered_map<HWND, PropertySheet*> sheets;
    return sheets;
}

// A null window, or one whose rectangle can't be read, gives "<name> none", so the line is present
// either way.
std::string Line(const char* pszName, HWND hWindow) {
    RECT rect{};
    if (hWindow == nullptr || !GetWindowRect(hWindow, &rect)) {
        return std::string(pszName) + " none";
    }
    return std::string(pszName) + " " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
           std::to_string(rect.right) + " " + std::to_string(rect.bottom);
}

} // namespace

// Works from the bottom up and from the right edge leftwards. For 420x340 the button row starts at
// 340 - 7 - 23 = 310 and the tab control spans 7,7 to 413,303. Apply then takes x 338 to 413,
// Cancel 257 to 332 and OK 176 to 251, each step moving left by 75 + 6. A page window spans 11,28
// to 409,299.
PropertySheet::PropertySheet(PanelLibrary& library, const SheetSize& size) : m_Library(library) {
    m_hSheet = platform::CreateWindowRecord(nullptr, 0, RECT{100, 100, 100 + size.iWidth, 100 + size.iHeight},
                                            true, &PropertySheet::SheetProcedure);
    Sheets()[m_hSheet] = this;
    const int iButtonTop = size.iHeight - kMargin - kButtonHeight;
    const RECT tab{kMargin, kMargin, size.iWidth - kMargin, iButtonTop - kMargin};
    m_hTab = platform::CreateWindowRecord(m_hSheet, ID_PROPSHEET_TABCONTROL, tab, true, nullptr);
    int iRight = size.iWidth - kMargin;
    auto button = [&](int iId) {
        const RECT rect{iRight - kButtonWidth, iButtonTop, iRight, iButtonTop + kButtonHeight};
        iRight -= kButtonWidth + kButtonGap;
        return platform::CreateWindowRecord(m_hSheet, iId, rect, true, nullptr);
    };
    m_hApply = button(ID_APPLY_NOW);
    m_hCancel = button(IDCANCEL);
    m_hOK = button(IDOK);
    EnableWindow(m_hApply, FALSE);

    const int iCount = m_Library.GetHWPPCount();
    // At most 16 pages are taken. A page whose name can't be read is still added, with an empty
    // name, because the position in m_Pages is the index passed to the library.
    for (int i = 0; i < iCount && i < 16; ++i) {
        Page page;
        BSTR bstrName = nullptr;
        if (m_Library.GetHWPPName(i, &bstrName) != 0 && bstrName != nullptr) {
            // The length comes from the BSTR itself, and the text is copied before the string is
            // freed here.
            page.strName = std::u16string(bstrName, SysStringLen(bstrName));
            SysFreeString(bstrName);
        }
        const RECT rect{tab.left + kPageInset, tab.top + kTabHeaderHeight, tab.right - kPageInset,
                        tab.bottom - kPageInset};
        page.hWindow = platform::CreateWindowRecord(m_hSheet, 0, rect, false, nullptr);
        m_Pages.push_back(page);
    }
}

// Pages are destroyed first, while the sheet window is still registered, so a message they send on
// the way out still finds a live sheet.
PropertySheet::~PropertySheet() {
    Close();
    Sheets().erase(m_hSheet);
    platform::DestroyWindowRecord(m_hSheet);
}

bool PropertySheet::Activate(int iPage, bool* pbCreated) {
    *pbCreated = false;
    if (m_bClosed || iPage < 0 || iPage >= PageCount()) {
        return false;
    }
    // Every page is hidden before the wanted one is made, so a failed creation leaves no page
    // showing.
    for (Page& page : m_Pages) {
        SetWindowPos(page.hWindow, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
    }
    Page& page = m_Pages[iPage];
    if (!page.bCreated) {
        // The sheet passes itself as user data and gets it back in PageChanged, so it must outlive
        // its pages. A result of 0 means failure: bCreated stays false, and Apply and Close then
        // skip the page.
        const int iResult = m_Library.CreateHWPropPage(
            iPage, nullptr, page.hWindow, reinterpret_cast<LONG_PTR>(this), m_Library.HALClsid().c_str(),
            m_Library.HALClsid().c_str(), &PropertySheet::PageChanged);
        if (iResult == 0) {
            return false;
        }
        page.bCreated = true;
        *pbCreated = true;
    }
    SetWindowPos(page.hWindow, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    return true;
}

void PropertySheet::Apply() {
    for (int i = 0; i < PageCount(); ++i) {
        if (m_Pages[i].bCreated) {
            m_Library.ApplyChanges(i);
        }
    }
    // Disabled after the loop, so a change notice sent while a page applies doesn't leave the
    // button enabled.
    EnableWindow(m_hApply, FALSE);
}

void PropertySheet::Close() {
    // The destructor calls this again after OK or Cancel; the flag makes the second call do
    // nothing.
    if (m_bClosed) {
        return;
    }
    for (int i = 0; i < PageCount(); ++i) {
        if (m_Pages[i].bCreated) {
            m_Library.DestroyHWPropPage(i);
            m_Pages[i].bCreated = false;
        }
    }
    m_bClosed = true;
}

bool PropertySheet::IsApplyEnabled() const {
    return IsWindowEnabled(m_hApply) != FALSE;
}

std::vector<std::string> PropertySheet::Geometry() const {
    std::vector<std::string> lines{Line("sheet", m_hSheet), Line("tab", m_hTab), Line("ok", m_hOK),
                                   Line("cancel", m_hCancel), Line("apply", m_hApply)};
    for (int i = 0; i < PageCount(); ++i) {
        lines.push_back(Line(("page" + std::to_string(i)).c_str(), m_Pages[i].hWindow));
    }
    return lines;
}

LRESULT PropertySheet::SheetProcedure(HWND hWnd, UINT uMsg, WPARAM, LPARAM) {
    // A window that is not registered, as after the destructor's erase, is answered with 0.
    auto it = Sheets().find(hWnd);
    if (it == Sheets().end()) {
        return 0;
    }
    PropertySheet& sheet = *it->second;
    switch (uMsg) {
    case PSM_GETTABCONTROL:
        return reinterpret_cast<LRESULT>(sheet.m_hTab);
    case PSM_CHANGED:
        EnableWindow(sheet.m_hApply, TRUE);
        return 0;
    case PSM_UNCHANGED:
        EnableWindow(sheet.m_hApply, FALSE);
        return 0;
    default:
        return 0;
    }
}

// Goes through the sheet's window, so this callback and a page sending PSM_CHANGED itself end in
// the same case. A zero iChanged is ignored and doesn't disable Apply.
void PropertySheet::PageChanged(void* pUserData, int iChanged) {
    auto* pSheet = static_cast<PropertySheet*>(pUserData);
    if (pSheet != nullptr && iChanged != 0) {
        SendMessageW(pSheet->m_hSheet, PSM_CHANGED, 0, 0);
    }
}

} // namespace propsheethost
