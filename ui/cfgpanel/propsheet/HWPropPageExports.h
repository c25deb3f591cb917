// The C exports through which a property-sheet host drives the panel's pages: the page count and
// names, creating a page inside a page window of the host's, applying and destroying it. The
// types of the functions a host binds with GetProcAddress.
#pragma once

#include "platform/win32.h"

// As the panel's base class declares it: the page's notice that it changed, (user data, 1).
using HWPropChangedCallback = void (*)(void* pUserData, int iChanged);

using PFN_GetHWPPCount = int (*)();
using PFN_GetHWPPName = int (*)(int iPageIndex, BSTR* pbstrName);
using PFN_CreateHWPropPage = int (*)(int iPageIndex, HINSTANCE hInstance, HWND hPageWnd, LONG_PTR lUserData,
                                     LPCWSTR pszObjectClsid, LPCWSTR pszHALClsid,
                                     HWPropChangedCallback pfnChanged);
using PFN_DestroyHWPropPage = int (*)(int iPageIndex);
using PFN_ApplyChanges = int (*)(int iPageIndex);
// Not a host's call: the first open page with that index saved as a PNG file (a host path);
// 1 when saved. It lets a host without Qt show what its pages look like.
using PFN_SaveHWPropPagePicture = int (*)(int iPageIndex, const char* pszPngFile);
// Not a host's call either: clicks the button of that object name on the first open page with
// that index, as a user would; 1 when the page has such a button.
using PFN_ClickHWPropPageControl = int (*)(int iPageIndex, const char* pszObjectName);
