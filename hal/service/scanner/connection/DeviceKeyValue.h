// The text values of the scanners' driver keys under the imaging device class, read under one set
// of rules wherever the service reads them.
#pragma once

#include <string>

#include "platform/advapi32/registry/registry.h"
#include "platform/winapi/types.h"

// The buffer a driver-key text is read into, in bytes.
inline constexpr DWORD kDeviceKeyValueBytes = 520;

// The imaging device class key under HKEY_LOCAL_MACHINE, whose subkeys are the driver keys.
inline constexpr char16_t kImagingClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

// Reads a REG_SZ or REG_EXPAND_SZ value (taken unexpanded) of an open key. A value of zero bytes
// is the empty text; one with an odd size, without its terminating zero or longer than the
// buffer is rejected. S_OK, or E_FAIL with strOut unchanged.
HRESULT ReadDeviceKeyText(HKEY hKey, const WCHAR* pszValueName, std::u16string& strOut);

// Whether some driver key of the imaging class holds strPath in the value, compared in lower
// case. Subkeys that do not open are skipped.
bool FindImageDeviceValue(const WCHAR* pszValueName, const std::u16string& strPath);
