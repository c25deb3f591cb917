// What makes a copy of the HAL service "this" HAL: taken from its own file name (ZH_<NNNN>_<digit>.exe)
// and from the driver key that the name leads to. Written once at start-up, before any thread of the
// program exists, and only read afterwards, except the friendly name, which the main loop may fill in
// later (under the module's friendly-name lock).
#pragma once

#include <string>

#include "platform/ole32/com_types.h"
#include "platform/winapi/guid.h"
#include "platform/winapi/types.h"

inline constexpr char16_t kImagingClassKeyPath[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\";

struct CInstanceIdentity {
    std::u16string strHALName;
    std::u16string strDriverKeyNumber;
    std::u16string strDriverKeyPath;
    std::u16string strModulePath;
    int iInstance = -1;
    CLSID clsid{};
    std::u16string strCLSID;
    std::u16string strAppId;
    std::u16string strInstanceNumber;
    std::u16string strShortName;
    std::u16string strTypeLibId;
    std::u16string strCategoryId;
    std::u16string strLLDName;
    std::u16string strFirmwareUpdater;
    std::u16string strFriendlyName;
    std::u16string strDevicePath;
    std::u16string strDeviceInstanceID;
};

// What the executable's path says. bFits false: no underscore, only one, or no digit after the
// last one. strHALName empty when the path has no "\" or its file name no ".".
struct CInstanceName {
    bool bFits = false;
    std::u16string strHALName;
    std::u16string strDriverKeyNumber; // empty with fewer than four characters between the underscores
    int iInstance = -1;
};

CInstanceName ParseInstanceName(const std::u16string& strPath);
