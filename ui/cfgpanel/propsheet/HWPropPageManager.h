// CHWPropPageManager: what stands behind the property-sheet exports. One instance lives from the
// library's load to its unload; it owns the Qt application object when it had to make one, the
// open pages and the one HAL that all pages share.
#pragma once

#include "interfaces/KRNHAL.h"
#include "platform/comsupp/com_ptr.h"
#include "platform/win32.h"

#include <QPointer>
#include <QString>
#include <QTranslator>

#include <vector>

#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"

class NHScannerQTModule;
class QWinWidget;

class CHWPropPageManager {
public:
    CHWPropPageManager() = default;
    virtual ~CHWPropPageManager();
    CHWPropPageManager(const CHWPropPageManager&) = delete;
    CHWPropPageManager& operator=(const CHWPropPageManager&) = delete;

    // The library's one manager.
    static CHWPropPageManager& Instance();

    int GetPageCount() const { return m_iPageCount; }
    // 1 and a new BSTR for the pages 0 to 2; 0 and nothing stored for any other index.
    int GetPageName(int iPageIndex, BSTR* pbstrName);
    // 1 when the page exists inside hPageWnd, 0 when it could not be made.
    int CreatePage(int iPageIndex, HINSTANCE hInstance, HWND hPageWnd, void* pUserData,
                   LPCWSTR pszObjectClsid, LPCWSTR pszHALClsid, HWPropChangedCallback pfnChanged);
    // The first open page with that index goes; the last page takes the application and the HAL.
    void DestroyPage(int iPageIndex);
    // Every open page with that index applies; always 1.
    int ApplyChanges(int iPageIndex);
    // Makes sure a QApplication exists and, once per application object, installs the
    // translators of the system language and registers the Drivers page's resource tree; true.
    bool LoadTranslators();
    // English whatever the system language; nothing but a test sets it.
    void SetForceEnglish(bool bForceEnglish) { m_bForceEnglish = bForceEnglish; }

    // The first open page with that index, as its page window shows it, as a picture file; false
    // without one.
    bool SavePagePicture(int iPageIndex, const QString& strFile);
    // Clicks the button of that object name on the first open page with that index.
    bool ClickPageControl(int iPageIndex, const QString& strObjectName);

    bool HoldsHAL() const { return m_pHAL != nullptr; }
    int OpenPageCount() const { return static_cast<int>(m_Pages.size()); }
    bool OwnsApplication() const { return m_bApplicationCreated; }

protected:
    // The HAL object of the class, in any server context.
    virtual HRESULT CreateHALObject(const CLSID& clsid, IKRNHALPtr& pHAL);

private:
    NHScannerQTModule* FirstPage(int iPageIndex) const;
    // Creates and opens the HAL object; nothing is held when it cannot be made, and an open that
    // does not answer 0 lets it go (false).
    bool AcquireHAL(LPCWSTR pszObjectClsid, LPCWSTR pszHALClsid);
    void CloseHAL();
    // Sizes the page window round the Qt widget and grows the sheet when its tab control is small.
    void FitSheet(QWinWidget& winWidget, HWND hPageWnd);
    // Deletes the application, when its release is due, once no widget of the panel is left; a
    // page whose deletion still waits for its slot holds it back (false) until a later call.
    bool ReleaseApplication();
    void SettlePendingRelease();
    // A translator made for the application and installed there when the file loads; null
    // when it does not.
    static QTranslator* InstallTranslator(const QString& strFile);
    void DeleteTranslators();

    bool m_bApplicationCreated = false;
    std::vector<NHScannerQTModule*> m_Pages;
    IKRNHALPtr m_pHAL;
    int m_iPageCount = 3;
    bool m_bDoNotCombine = false;
    bool m_bForceEnglish = false;
    // The translators are children of the application they are installed in, so they go with
    // it whoever deletes it; the manager deletes those still alive with its own application.
    QPointer<QTranslator> m_pDriversTranslator;
    QPointer<QTranslator> m_pPanelTranslator;
    QPointer<QTranslator> m_pSecondPanelTranslator;
    // Set once per application object of the manager's own, once per process in a host's.
    bool m_bTranslatorsLoaded = false;
    // The Drivers page's resource tree while it is registered.
    const uchar* m_pDriversTree = nullptr;
    // Pages deleted while one of their slots still waited: the application outlives them.
    std::vector<QPointer<NHScannerQTModule>> m_DepartingPages;
    bool m_bApplicationReleasePending = false;
};
