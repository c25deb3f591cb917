// No C++ exception leaves an export: each answers with its failure value instead.
#include "ui/cfgpanel/propsheet/HWPropPageExports.h"

#include <type_traits>

#include "platform/core/entry_guard.h"
#include "platform/winapi/module_export.h"
#include "ui/cfgpanel/propsheet/HWPropPageManager.h"

// Lets a host count, name, create, apply, destroy, picture and click property pages through plain
// exported functions. The calls go to the single CHWPropPageManager instance, and the page index
// is what ties one call to the next.
KRN_EXPORT int GetHWPPCount() {
    return CHWPropPageManager::Instance().GetPageCount();
}

KRN_EXPORT int GetHWPPName(int iPageIndex, BSTR* pbstrName) {
    // The 0 is the answer after an exception; otherwise the manager's own result is passed on.
    return platform::GuardAnswer(
        0, [&] { return CHWPropPageManager::Instance().GetPageName(iPageIndex, pbstrName); });
}

KRN_EXPORT int CreateHWPropPage(int iPageIndex, HINSTANCE hInstance, HWND hPageWnd, LONG_PTR lUserData,
                                LPCWSTR pszObjectClsid, LPCWSTR pszHALClsid,
                                HWPropChangedCallback pfnChanged) {
    return platform::GuardAnswer(0, [&] {
        // LONG_PTR is as wide as a pointer, so the host's user data survives the cast on 32-bit
        // and 64-bit Windows.
        return CHWPropPageManager::Instance().CreatePage(iPageIndex, hInstance, hPageWnd,
                                                         reinterpret_cast<void*>(lUserData), pszObjectClsid,
                                                         pszHALClsid, pfnChanged);
    });
}

KRN_EXPORT int DestroyHWPropPage(int iPageIndex) {
    // The host gets 0 whether or not destroying raised.
    platform::GuardWithoutAnswer([&] { CHWPropPageManager::Instance().DestroyPage(iPageIndex); });
    return 0;
}

// Always 1, as the pages answer it, even when applying raised.
KRN_EXPORT int ApplyChanges(int iPageIndex) {
    return platform::GuardAnswer(1, [&] { return CHWPropPageManager::Instance().ApplyChanges(iPageIndex); });
}

KRN_EXPORT int SaveHWPropPagePicture(int iPageIndex, const char* pszPngFile) {
    return platform::GuardAnswer(0, [&] {
        // The null test must come first, as it keeps the manager from being called without a file
        // name. The name is read as UTF-8, not in the ANSI code page.
        return pszPngFile != nullptr && CHWPropPageManager::Instance().SavePagePicture(
                                            iPageIndex, QString::fromUtf8(pszPngFile))
                   ? 1
                   : 0;
    });
}

KRN_EXPORT int ClickHWPropPageControl(int iPageIndex, const char* pszObjectName) {
    return platform::GuardAnswer(0, [&] {
        // A null name answers 0 without reaching the manager.
        return pszObjectName != nullptr && CHWPropPageManager::Instance().ClickPageControl(
                                               iPageIndex, QString::fromUtf8(pszObjectName))
                   ? 1
                   : 0;
    });
}

// The exports as a host binds them.
static_assert(std::is_same_v<decltype(&GetHWPPCount), PFN_GetHWPPCount>);
// A host calls through these pointer types, so a changed parameter or result must fail the build
// here instead of corrupting a call at run time.
static_assert(std::is_same_v<decltype(&GetHWPPName), PFN_GetHWPPName>);
static_assert(std::is_same_v<decltype(&CreateHWPropPage), PFN_CreateHWPropPage>);
static_assert(std::is_same_v<decltype(&DestroyHWPropPage), PFN_DestroyHWPropPage>);
static_assert(std::is_same_v<decltype(&ApplyChanges), PFN_ApplyChanges>);
static_assert(std::is_same_v<decltype(&SaveHWPropPagePicture), PFN_SaveHWPropPagePicture>);
static_assert(std::is_same_v<decltype(&ClickHWPropPageControl), PFN_ClickHWPropPageControl>);
