// RegisterTypeLib, UnRegisterTypeLib and their per-user forms: a type library's keys written and removed.
#include "platform/oleaut32/type_library.h"

#include <charconv>
#include <string>

#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/registry/registry_text.h"
#include "platform/core/entry_guard.h"
#include "platform/ole32/registry_tree.h"
#include "platform/text/unicode.h"

namespace {

std::u16string Number(unsigned value, int base) {
    char digits[16] = {};
    const auto result = std::to_chars(digits, digits + sizeof(digits), value, base);
    return std::u16string(digits, result.ptr);
}

const char16_t* SystemKindName(SYSKIND syskind) {
    switch (syskind) {
    case SYS_WIN16:
        return u"win16";
    case SYS_WIN32:
        return u"win32";
    case SYS_MAC:
        return u"mac";
    case SYS_WIN64:
        return u"win64";
    }
    return nullptr;
}

// TypeLib\{libid} and TypeLib\{libid}\<major>.<minor>, both in hexadecimal as Windows writes them.
std::u16string LibraryKey(REFGUID libID) {
    return u"TypeLib\\" + platform::FormatGuid(libID);
}

std::u16string VersionName(WORD major, WORD minor) {
    return Number(major, 16) + u"." + Number(minor, 16);
}

// Makes key\subKey and sets its default value.
LSTATUS WriteKey(HKEY key, const std::u16string& subKey, std::u16string_view value) {
    HKEY created = nullptr;
    LSTATUS status = RegCreateKeyExW(key, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                     nullptr, &created, nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    status = platform::WriteRegistryString(created, nullptr, value);
    RegCloseKey(created);
    return status;
}

HRESULT Register(const platform::TypeLibraryDescription* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir,
                 bool perUser) {
    return platform::GuardHresult([&]() -> HRESULT {
        if (ptlib == nullptr || szFullPath == nullptr) {
            return E_INVALIDARG;
        }
        const TLIBATTR& attributes = ptlib->attributes;
        const char16_t* kind = SystemKindName(attributes.syskind);
        if (kind == nullptr) {
            return E_INVALIDARG;
        }
        HKEY classes = nullptr;
        if (platform::OpenClassesKey(perUser, true, classes) != ERROR_SUCCESS) {
            return TYPE_E_REGISTRYACCESS;
        }
        const std::u16string version = LibraryKey(attributes.guid) + u"\\" +
                                       VersionName(attributes.wMajorVerNum, attributes.wMinorVerNum);
        LSTATUS status = WriteKey(classes, version, ptlib->name != nullptr ? ptlib->name : u"");
        if (status == ERROR_SUCCESS) {
            status =
                WriteKey(classes, version + u"\\" + Number(attributes.lcid, 16) + u"\\" + kind, szFullPath);
        }
        if (status == ERROR_SUCCESS) {
            status = WriteKey(classes, version + u"\\FLAGS", Number(attributes.wLibFlags, 10));
        }
        if (status == ERROR_SUCCESS) {
            status = WriteKey(classes, version + u"\\HELPDIR", szHelpDir != nullptr ? szHelpDir : u"");
        }
        platform::CloseClassesKey(classes);
        return status == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
    });
}

// Whether the version key still holds a path of some locale (any subkey but FLAGS and HELPDIR).
bool HoldsLocales(HKEY versionKey) {
    for (DWORD index = 0; index < 4096; ++index) {
        WCHAR name[256] = {};
        DWORD length = 256;
        if (RegEnumKeyExW(versionKey, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            return false;
        }
        const std::u16string_view subkey(name, length);
        if (!platform::EqualsNoCase(subkey, u"FLAGS") && !platform::EqualsNoCase(subkey, u"HELPDIR")) {
            return true;
        }
    }
    return true;
}

HRESULT Unregister(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind, bool perUser) {
    return platform::GuardHresult([&]() -> HRESULT {
        const char16_t* kind = SystemKindName(syskind);
        if (kind == nullptr) {
            return E_INVALIDARG;
        }
        HKEY classes = nullptr;
        if (platform::OpenClassesKey(perUser, false, classes) != ERROR_SUCCESS) {
            return TYPE_E_REGISTRYACCESS;
        }
        const std::u16string library = LibraryKey(libID);
        const std::u16string version = library + u"\\" + VersionName(wVerMajor, wVerMinor);
        const std::u16string locale = version + u"\\" + Number(lcid, 16);
        HRESULT hr = S_OK;
        HKEY versionKey = nullptr;
        if (RegOpenKeyExW(classes, version.c_str(), 0, KEY_READ, &versionKey) != ERROR_SUCCESS ||
            RegDeleteKeyW(classes, (locale + u"\\" + kind).c_str()) != ERROR_SUCCESS) {
            hr = TYPE_E_REGISTRYACCESS;
        } else {
            platform::DeleteKeyIfEmpty(classes, locale.c_str());
            if (!HoldsLocales(versionKey)) {
                RegDeleteTreeW(classes, version.c_str());
            }
            platform::DeleteKeyIfEmpty(classes, library.c_str());
        }
        if (versionKey != nullptr) {
            RegCloseKey(versionKey);
        }
        platform::CloseClassesKey(classes);
        return hr;
    });
}

} // namespace

HRESULT RegisterTypeLib(const platform::TypeLibraryDescription* ptlib, LPCOLESTR szFullPath,
                        LPCOLESTR szHelpDir) {
    return Register(ptlib, szFullPath, szHelpDir, false);
}

HRESULT RegisterTypeLibForUser(const platform::TypeLibraryDescription* ptlib, LPCOLESTR szFullPath,
                               LPCOLESTR szHelpDir) {
    return Register(ptlib, szFullPath, szHelpDir, true);
}

HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind) {
    return Unregister(libID, wVerMajor, wVerMinor, lcid, syskind, false);
}

HRESULT UnRegisterTypeLibForUser(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind) {
    return Unregister(libID, wVerMajor, wVerMinor, lcid, syskind, true);
}
