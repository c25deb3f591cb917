// Parsing the instance name out of the service's file path.
#include "hal/service/InstanceIdentity.h"

// For C:\hal\ZH_0012_3.exe this gives the HAL name ZH_0012_3, the key number 0012 and instance 3.
// Only one character after the last underscore is read, so an ending of _12.exe gives instance 1.
CInstanceName ParseInstanceName(const std::u16string& strPath) {
    CInstanceName name;
    const std::size_t nSlash = strPath.rfind(u'\\');
    if (nSlash != std::u16string::npos) {
        const std::u16string strFile = strPath.substr(nSlash + 1);
        const std::size_t nDot = strFile.rfind(u'.');
        if (nDot != std::u16string::npos) {
            name.strHALName = strFile.substr(0, nDot);
        }
    }
    // The underscores are searched in the whole path, folders included.
    const std::size_t nLast = strPath.rfind(u'_');
    if (nLast == std::u16string::npos || nLast == 0) {
        return name;
    }
    // The test for nLast == 0 above keeps nLast - 1 from wrapping round to npos, which would
    // search the whole path again.
    const std::size_t nBefore = strPath.rfind(u'_', nLast - 1);
    if (nBefore == std::u16string::npos) {
        return name;
    }
    if (nLast - nBefore - 1 >= 4) {
        name.strDriverKeyNumber = strPath.substr(nBefore + 1, 4);
    }
    const char16_t cDigit = nLast + 1 < strPath.size() ? strPath[nLast + 1] : u'\0';
    if (cDigit < u'0' || cDigit > u'9') {
        return name;
    }
    name.iInstance = cDigit - u'0';
    name.bFits = true;
    return name;
}
