// No C++ exception leaves an export: each answers with its failure value instead.
#include "ui/cfgpanel/propsheet/HWPropPageExports.h"

#include "ui/cfgpanel/propsheet/HWPropPageManager.h"

#define HWPROP_EXPORT extern "C" __attribute__((visibility("default")))

HWPROP_EXPORT int GetHWPPCount() {
    return CHWPropPageManager::Instance().GetPageCount();
}

HWPROP_EXPORT int GetHWPPName(int iPageIndex, BSTR* pbstrName) {
    try {
        return CHWPropPageManager::Instance().GetPageName(iPageIndex, pbstrName);
    } catch (...) {
        return 0;
    }
}

HWPROP_EXPORT int CreateHWPropPage(int iPageIndex, HINSTANCE hInstance, HWND hPageWnd, LONG_PTR lUserData,
                                   LPCWSTR pszObjectClsid, LPCWSTR pszHALClsid,
                                   HWPropChangedCallback pfnChanged) {
    try {
        return CHWPropPageManager::Instance().CreatePage(iPageIndex, hInstance, hPageWnd,
                                                         reinterpret_cast<void*>(lUserData), pszObjectClsid,
                                                         pszHALClsid, pfnChanged);
    } catch (...) {
        return 0;
    }
}

HWPROP_EXPORT int DestroyHWPropPage(int iPageIndex) {
    try {
        CHWPropPageManager::Instance().DestroyPage(iPageIndex);
    } catch (...) {
    }
    return 0;
}

HWPROP_EXPORT int ApplyChanges(int iPageIndex) {
    try {
        return CHWPropPageManager::Instance().ApplyChanges(iPageIndex);
    } catch (...) {
        return 1;
    }
}

HWPROP_EXPORT int SaveHWPropPagePicture(int iPageIndex, const char* pszPngFile) {
    try {
        return pszPngFile != nullptr && CHWPropPageManager::Instance().SavePagePicture(
                                            iPageIndex, QString::fromUtf8(pszPngFile))
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

HWPROP_EXPORT int ClickHWPropPageControl(int iPageIndex, const char* pszObjectName) {
    try {
        return pszObjectName != nullptr && CHWPropPageManager::Instance().ClickPageControl(
                                               iPageIndex, QString::fromUtf8(pszObjectName))
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}
