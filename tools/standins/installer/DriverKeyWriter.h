// The driver key of a plugged scanner as the driver installation writes it: the class key's
// four-digit instance under the imaging class, with the device path, the TWAIN data sources and
// the model's key name.
#pragma once

#include <string>

#include "platform/winapi/types.h"

struct DriverKeyValues {
    std::u16string strDriverKey = u"0000";
    std::u16string strSymbolicName;
    std::u16string strTwain64Path;
    std::u16string strTwain32Path;
    std::u16string strModel = u"QL8872";
};

// The platform's error of the first write that failed, or ERROR_SUCCESS.
LONG WriteDriverKey(const DriverKeyValues& values);
