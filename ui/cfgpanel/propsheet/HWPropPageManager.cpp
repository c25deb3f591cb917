// CHWPropPageManager: translators, the HAL acquired and closed, pages created, fitted and destroyed, the
// application released, changes applied, and page pictures and clicks for tests.
#include "ui/cfgpanel/propsheet/HWPropPageManager.h"

#include "platform/comsupp/com_error.h"
#include "platform/user32/property_sheet.h"
#include "platform/user32/system_metrics.h"
#include "platform/user32/window_updates.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QPixmap>

#include <algorithm>
#include <new>

#include "ui/cfgpanel/pages/NHScannerQTModule.h"
#include "ui/cfgpanel/propsheet/PanelResourceTrees.h"
#include "ui/cfgpanel/propsheet/QMfcApp.h"
#include "ui/cfgpanel/propsheet/QWinWidget.h"

namespace {

// The page window's margin round the Qt widget, on each side.
constexpr int kPageMargin = 6;

// The sheet's buttons, which stay below and right of the tab control when it grows.
constexpr int kSheetButtons[] = {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP};

LONG Width(const RECT& rect) {
    return rect.right - rect.left;
}

LONG Height(const RECT& rect) {
    return rect.bottom - rect.top;
}

// One HAL control call with no output wanted; a raised COM error counts with its HRESULT, any
// other exception as E_UNEXPECTED.
HRESULT ControlWithoutResult(IKRNHAL* pHAL, LONG lCode, BSTR bstrIn) {
    BSTR bstrOut = nullptr;
    VARIANT vIn;
    VARIANT vOut;
    VariantInit(&vIn);
    VariantInit(&vOut);
    HRESULT hr = E_UNEXPECTED;
    try {
        hr = pHAL->Control(lCode, bstrIn, &bstrOut, &vIn, &vOut);
    } catch (const _com_error& error) {
        hr = error.Error();
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    SysFreeString(bstrOut);
    VariantClear(&vIn);
    VariantClear(&vOut);
    return hr;
}

CHWPropPageManager g_PageManager;

} // namespace

CHWPropPageManager& CHWPropPageManager::Instance() {
    return g_PageManager;
}

CHWPropPageManager::~CHWPropPageManager() {
    // An application whose release waited for a departing page goes with the library, which
    // holds the arguments it was made with.
    if (m_bApplicationReleasePending) {
        ReleaseApplication();
    }
    CloseHAL();
    // A translator left in a host's application would keep pointing into this library's data.
    DeleteTranslators();
    cfgpanel_resources::UnregisterDriversPageTree(m_pDriversTree);
}

bool CHWPropPageManager::LoadTranslators() {
    if (!m_bApplicationCreated) {
        m_bApplicationCreated = QMfcApp::pluginInstance(GetModuleHandleW(nullptr));
    }
    const QString strLanguage = m_bForceEnglish ? QStringLiteral("en") : QLocale::system().name().left(2);
    if (!m_bTranslatorsLoaded) {
        // Translators of an earlier application in a host's process went with it.
        DeleteTranslators();
        m_pPanelTranslator = InstallTranslator(QStringLiteral(":translations/scannerzp_") + strLanguage);
        m_pSecondPanelTranslator =
            InstallTranslator(QStringLiteral(":flatbed_translations/scannerzp_") + strLanguage);
        if (m_pDriversTree == nullptr) {
            m_pDriversTree = cfgpanel_resources::RegisterDriversPageTree();
        }
        m_pDriversTranslator =
            InstallTranslator(QStringLiteral(":translations/krndriverconfigui_") + strLanguage);
        m_bTranslatorsLoaded = true;
    }
    return true;
}

QTranslator* CHWPropPageManager::InstallTranslator(const QString& strFile) {
    QCoreApplication* pApplication = QCoreApplication::instance();
    if (pApplication == nullptr) {
        return nullptr;
    }
    auto* pTranslator = new QTranslator(pApplication);
    if (!pTranslator->load(strFile) || !QCoreApplication::installTranslator(pTranslator)) {
        delete pTranslator;
        return nullptr;
    }
    return pTranslator;
}

void CHWPropPageManager::DeleteTranslators() {
    // A translator's destructor takes it out of the application it is installed in.
    delete m_pDriversTranslator.data();
    delete m_pPanelTranslator.data();
    delete m_pSecondPanelTranslator.data();
}

int CHWPropPageManager::GetPageName(int iPageIndex, BSTR* pbstrName) {
    if (iPageIndex < 0 || iPageIndex >= m_iPageCount || pbstrName == nullptr) {
        return 0;
    }
    SettlePendingRelease();
    LoadTranslators();
    QString strName;
    switch (iPageIndex) {
    case 0:
        strName = QCoreApplication::translate("Global", "Device settings");
        break;
    case 1:
        strName = QCoreApplication::translate("Global", "Driver settings");
        break;
    default:
        strName = QCoreApplication::translate("NHScannerQTModule", "HW IP");
        break;
    }
    BSTR bstrName = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(strName.utf16()),
                                      static_cast<UINT>(strName.size()));
    if (bstrName == nullptr) {
        return 0;
    }
    *pbstrName = bstrName;
    return 1;
}

bool CHWPropPageManager::AcquireHAL(LPCWSTR pszObjectClsid, LPCWSTR pszHALClsid) {
    CLSID clsid{};
    if (pszObjectClsid == nullptr || FAILED(CLSIDFromString(pszObjectClsid, &clsid))) {
        return true;
    }
    IKRNHALPtr pHAL;
    if (FAILED(CreateHALObject(clsid, pHAL)) || pHAL == nullptr) {
        return true;
    }
    std::u16string strRequest =
        m_bDoNotCombine ? u"<HAL_CLSID DoNotCombine=\"1\">\r\n\t" : u"<HAL_CLSID>\r\n\t";
    strRequest += pszHALClsid != nullptr ? pszHALClsid : u"";
    strRequest += u"\r\n</HAL_CLSID>";
    BSTR bstrRequest = SysAllocStringLen(strRequest.c_str(), static_cast<UINT>(strRequest.size()));
    if (bstrRequest == nullptr) {
        return false;
    }
    const HRESULT hr = ControlWithoutResult(pHAL, KRNHAL_CC_OPEN, bstrRequest);
    SysFreeString(bstrRequest);
    // A positive status such as KRNHAL_E_BUSY refuses the open as much as a failure does.
    if (hr != S_OK) {
        return false;
    }
    m_pHAL = pHAL;
    return true;
}

HRESULT CHWPropPageManager::CreateHALObject(const CLSID& clsid, IKRNHALPtr& pHAL) {
    return pHAL.CreateInstance(clsid, nullptr, CLSCTX_ALL);
}

void CHWPropPageManager::CloseHAL() {
    if (m_pHAL == nullptr) {
        return;
    }
    try {
        LONG lStatus = 0;
        m_pHAL->UnlockScanner(&lStatus);
    } catch (...) {
    }
    ControlWithoutResult(m_pHAL, KRNHAL_CC_CLOSE, nullptr);
    m_pHAL.Release();
}

int CHWPropPageManager::CreatePage(int iPageIndex, HINSTANCE hInstance, HWND hPageWnd, void* pUserData,
                                   LPCWSTR pszObjectClsid, LPCWSTR pszHALClsid,
                                   HWPropChangedCallback pfnChanged) {
    // -1 is the plug-in module's marker, not a property page.
    if (iPageIndex < 0 || iPageIndex >= m_iPageCount) {
        return 0;
    }
    SettlePendingRelease();
    if (m_pHAL == nullptr && !AcquireHAL(pszObjectClsid, pszHALClsid)) {
        return 0;
    }
    if (!m_bApplicationCreated) {
        m_bApplicationCreated = QMfcApp::pluginInstance(hInstance);
    }
    LoadTranslators();
    auto* pWinWidget = new QWinWidget(hPageWnd);
    NHScannerQTModule* pModule = nullptr;
    try {
        pModule = new NHScannerQTModule(nullptr, pWinWidget, pUserData, iPageIndex, pfnChanged);
    } catch (const std::bad_alloc&) {
        delete pWinWidget;
        return 0;
    }
    pWinWidget->show();
    FitSheet(*pWinWidget, hPageWnd);
    IOrvModuleBase* pModuleBase = pModule;
    QString strGuid = QString::fromUtf16(pszHALClsid != nullptr ? pszHALClsid : u"");
    pModuleBase->setGuid(strGuid);
    pModuleBase->setModule_Instance(m_pHAL.GetInterfacePtr());
    // UpdateAppsSettings where the module has any, then the Drivers page's load.
    pModule->InitControls();
    m_Pages.push_back(pModule);
    pModule->show();
    return 1;
}

void CHWPropPageManager::FitSheet(QWinWidget& winWidget, HWND hPageWnd) {
    HWND hSheet = GetParent(hPageWnd);
    if (hSheet != nullptr) {
        LockWindowUpdate(hSheet);
    }
    HWND hTab =
        hSheet != nullptr ? reinterpret_cast<HWND>(SendMessageW(hSheet, PSM_GETTABCONTROL, 0, 0)) : nullptr;
    RECT rcSheet{};
    RECT rcTab{};
    const bool bSheetKnown =
        hTab != nullptr && GetWindowRect(hSheet, &rcSheet) && GetWindowRect(hTab, &rcTab);
    const int iQtWidth = winWidget.width();
    const int iQtHeight = winWidget.height();
    SetWindowPos(hPageWnd, nullptr, 0, 0, iQtWidth + 2 * kPageMargin, iQtHeight + 2 * kPageMargin,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetWindowPos(winWidget.windowRecord(), nullptr, kPageMargin, kPageMargin, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!bSheetKnown) {
        // A page window without a sheet and tab control round it has nothing more to fit.
        if (hSheet != nullptr) {
            LockWindowUpdate(nullptr);
        }
        return;
    }

    // The page window's place in the tab control, and a dialog frame's room beyond its far edge.
    POINT pageInTab{0, 0};
    MapWindowPoints(hPageWnd, hTab, &pageInTab, 1);
    const LONG lNeededWidth = pageInTab.x + iQtWidth + 2 * kPageMargin + GetSystemMetrics(SM_CXDLGFRAME);
    const LONG lNeededHeight = pageInTab.y + iQtHeight + 2 * kPageMargin + GetSystemMetrics(SM_CYDLGFRAME);
    if (Width(rcTab) >= lNeededWidth && Height(rcTab) >= lNeededHeight) {
        LockWindowUpdate(nullptr);
        return;
    }
    const LONG lDx = std::max(Width(rcTab), lNeededWidth) - Width(rcTab);
    const LONG lDy = std::max(Height(rcTab), lNeededHeight) - Height(rcTab);
    SetWindowPos(hTab, nullptr, 0, 0, Width(rcTab) + lDx, Height(rcTab) + lDy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hSheet, nullptr, 0, 0, Width(rcSheet) + lDx, Height(rcSheet) + lDy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int iButton : kSheetButtons) {
        HWND hButton = GetDlgItem(hSheet, iButton);
        RECT rcButton{};
        if (hButton == nullptr || !GetWindowRect(hButton, &rcButton)) {
            continue;
        }
        POINT topLeft{rcButton.left, rcButton.top};
        ScreenToClient(hSheet, &topLeft);
        SetWindowPos(hButton, nullptr, topLeft.x + lDx, topLeft.y + lDy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    LockWindowUpdate(nullptr);
    InvalidateRect(hSheet, nullptr, TRUE);
}

void CHWPropPageManager::DestroyPage(int iPageIndex) {
    if (m_Pages.empty()) {
        return;
    }
    NHScannerQTModule* pModule = FirstPage(iPageIndex);
    if (pModule == nullptr) {
        return;
    }
    m_Pages.erase(std::find(m_Pages.begin(), m_Pages.end(), pModule));
    QWidget* pWinWidget = pModule->parentWidget();
    QPointer<NHScannerQTModule> pDeparting(pModule);
    // A slot of the page that still waits for a program it started keeps the page alive past
    // this call; it leaves the Qt widget first, so the widget's deletion does not take it along.
    pModule->DeleteWhenIdle();
    if (pDeparting != nullptr) {
        m_DepartingPages.push_back(pDeparting);
    }
    delete pWinWidget;
    if (m_Pages.empty()) {
        if (m_bApplicationCreated && QCoreApplication::instance() != nullptr) {
            m_bTranslatorsLoaded = false;
            DeleteTranslators();
            cfgpanel_resources::UnregisterDriversPageTree(m_pDriversTree);
            m_pDriversTree = nullptr;
            m_bApplicationReleasePending = true;
            ReleaseApplication();
        }
        CloseHAL();
    }
}

bool CHWPropPageManager::ReleaseApplication() {
    if (!m_bApplicationReleasePending) {
        return true;
    }
    m_DepartingPages.erase(std::remove_if(m_DepartingPages.begin(), m_DepartingPages.end(),
                                          [](const QPointer<NHScannerQTModule>& p) { return p.isNull(); }),
                           m_DepartingPages.end());
    if (!m_DepartingPages.empty()) {
        return false;
    }
    // Every other widget the panel left (a box without a parent) goes before the application;
    // deleting one window may take others along.
    QList<QPointer<QWidget>> leftOver;
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        leftOver.append(pWidget);
    }
    for (const QPointer<QWidget>& pWidget : leftOver) {
        delete pWidget.data();
    }
    delete QCoreApplication::instance();
    m_bApplicationCreated = false;
    m_bApplicationReleasePending = false;
    return true;
}

void CHWPropPageManager::SettlePendingRelease() {
    // A page made while a departing page still lives keeps the application it finds.
    if (!ReleaseApplication()) {
        m_bApplicationReleasePending = false;
    }
}

int CHWPropPageManager::ApplyChanges(int iPageIndex) {
    for (NHScannerQTModule* pPage : m_Pages) {
        if (pPage->PageIndex() == iPageIndex) {
            pPage->ApplyChanges();
        }
    }
    return 1;
}

NHScannerQTModule* CHWPropPageManager::FirstPage(int iPageIndex) const {
    for (NHScannerQTModule* pPage : m_Pages) {
        if (pPage->PageIndex() == iPageIndex) {
            return pPage;
        }
    }
    return nullptr;
}

bool CHWPropPageManager::SavePagePicture(int iPageIndex, const QString& strFile) {
    NHScannerQTModule* pPage = FirstPage(iPageIndex);
    if (pPage == nullptr) {
        return false;
    }
    // What the host's page window shows: the Qt window in it, so that a page larger than its
    // window shows cut off.
    QWidget* pShown = pPage->parentWidget() != nullptr ? pPage->parentWidget() : pPage;
    return pShown->grab().save(strFile, "PNG");
}

bool CHWPropPageManager::ClickPageControl(int iPageIndex, const QString& strObjectName) {
    NHScannerQTModule* pPage = FirstPage(iPageIndex);
    auto* pButton = pPage != nullptr ? pPage->findChild<QAbstractButton*>(strObjectName) : nullptr;
    if (pButton == nullptr) {
        return false;
    }
    pButton->click();
    return true;
}
