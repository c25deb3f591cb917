// Type libraries. Nothing here reads type information, so a type library is only its
// registration: the description below, written to HKCR\TypeLib\{libid}\<major>.<minor> (default
// value the library's name) with <lcid>\win64 (the library's path), FLAGS and HELPDIR below it.
#pragma once

#include "platform/ole32/com_errors.h"
#include "platform/ole32/com_types.h"
#include "platform/oleaut32/bstr.h"

enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

constexpr WORD LIBFLAG_FRESTRICTED = 0x1;
constexpr WORD LIBFLAG_FCONTROL = 0x2;
constexpr WORD LIBFLAG_FHIDDEN = 0x4;
constexpr WORD LIBFLAG_FHASDISKIMAGE = 0x8;

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

namespace platform {

// What a module knows of its type library: the attributes and the library's name (its help
// string, e.g. "KRNHALQL8872InProc 1.0 Type Library").
struct TypeLibraryDescription {
    TLIBATTR attributes;
    LPCOLESTR name;
};

} // namespace platform

// Registers the library at szFullPath; a null szHelpDir writes an empty HELPDIR. E_INVALIDARG for
// a null description or path, TYPE_E_REGISTRYACCESS when the keys cannot be written. The ForUser
// forms write under HKCU\Software\Classes instead of HKEY_CLASSES_ROOT.
HRESULT RegisterTypeLib(const platform::TypeLibraryDescription* ptlib, LPCOLESTR szFullPath,
                        LPCOLESTR szHelpDir);
HRESULT RegisterTypeLibForUser(const platform::TypeLibraryDescription* ptlib, LPCOLESTR szFullPath,
                               LPCOLESTR szHelpDir);

// Removes the path of this locale and system kind; the version key goes with its last path, the
// library's key with its last version. TYPE_E_REGISTRYACCESS when that version is not registered.
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);
HRESULT UnRegisterTypeLibForUser(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);
