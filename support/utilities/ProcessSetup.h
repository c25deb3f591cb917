// One-time set-up of a process or library: the module instance and the maker's folder in Path.
#pragma once

#include "platform/winapi/types.h"

void SetModuleInstance(HINSTANCE hInstance);
HINSTANCE GetModuleInstance();

// Puts the maker's common-files folder in front of Path once; the marker variable, inherited by
// child processes, records that it was done. Never raises: false when memory cannot be had.
bool PrependPathOnce(const WCHAR* pszMarker);
bool AddCommonFilesToPath(const WCHAR* pszMarker);
