// COM's GUID functions: comparison and the registry text form ("{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}",
// written with upper-case digits).
#pragma once

#include "platform/ole32/com_errors.h"
#include "platform/ole32/com_types.h"

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

inline bool IsEqualGUID(REFGUID rguid1, REFGUID rguid2) {
    return rguid1 == rguid2;
}
inline bool IsEqualIID(REFIID riid1, REFIID riid2) {
    return riid1 == riid2;
}
inline bool IsEqualCLSID(REFCLSID rclsid1, REFCLSID rclsid2) {
    return rclsid1 == rclsid2;
}

// Reads the registry form (either letter case). A text that does not begin with "{" is taken as
// a ProgID and looked up under HKEY_CLASSES_ROOT\<ProgID>\CLSID. A null text gives CLSID_NULL and
// S_OK. Malformed text, and a name that is no ProgID, give CO_E_CLASSSTRING; a ProgID without a
// readable class identifier gives REGDB_E_CLASSNOTREG. *pclsid is CLSID_NULL on failure.
HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);

// Writes the registry form with its terminator: 39 characters, returned. A buffer of fewer than 39
// characters receives nothing and the result is 0.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);

// The registry form in a new string from CoTaskMemAlloc, which the caller frees with
// CoTaskMemFree. E_OUTOFMEMORY when none can be had.
HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
