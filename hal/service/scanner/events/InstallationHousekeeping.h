// The housekeeping that a scanner's arrival starts in every running copy of the service: copies
// of the service executable that no driver key names as HAL_PATH go, with their Windows services
// and registrations, and so do the TWAIN data sources that no driver key names as TWAIN_DS_PATH
// or TWAIN_64_PATH.
//
// The running executable is never touched: neither its own file, nor a copy that carries its
// service name, nor, through another copy's unregistration, the class registration of its
// instance digit (the running copy counts as in use).
#pragma once

#include <string>

#include "platform/winapi/types.h"

class CLogClient;

// How long an unregistering copy may run before it is ended (platform milliseconds). The control
// handler waits for it, so the service takes no controls meanwhile.
inline constexpr DWORD kUnregisterCopyTimeoutMs = 30000;

// The vendor and product ids read with "vid_%X&pid_%X" from the 17 characters at the first
// "vid_" of a lower-cased copy of the text; both 0 when there is no "vid_" or the vendor id does
// not read.
struct UsbProductIds {
    DWORD dwVendorId = 0;
    DWORD dwProductId = 0;
};
UsbProductIds ReadUsbProductIds(const std::u16string& strText);

class CInstallationHousekeeping {
public:
    // strModulePath: the running executable's full path. Error lines go to log.
    CInstallationHousekeeping(std::u16string strModulePath, CLogClient& log);

    // The whole walk: copies, then 32-bit and 64-bit data sources. Failures of single steps do not
    // stop it. False, with nothing done, when the executable's path has no folder part.
    bool Run();

private:
    void RemoveStaleCopies(const std::u16string& strCopiesFolder);
    // Whether another copy of the copy's instance digit is in use: the running one, or one that
    // a driver key names.
    bool IsSameDigitInUse(const std::u16string& strCopiesFolder, const std::u16string& strCopyPath);
    bool IsRunningCopy(const std::u16string& strCopyPath, const std::u16string& strServiceName) const;
    void DeleteServiceAndAppId(const std::u16string& strServiceName, const std::u16string& strFileName);
    void UnregisterCopy(const std::u16string& strCopiesFolder, const std::u16string& strCopyPath);
    void RemoveStaleDataSources(const std::u16string& strFolder, const WCHAR* pszValueName);

    const std::u16string m_strModulePath;
    std::u16string m_strOwnServiceName;
    CLogClient& m_Log;
};
