// What the device binding and the friendly-name list read of the imaging devices: the set of
// devices that expose the imaging interface class, present or not, and each device's driver key
// path, first hardware identifier and node state.
#pragma once

#include <string>

#include "platform/oleaut32/bstr.h"
#include "platform/setupapi/setup_api.h"

namespace buttonhal {

class ImagingDeviceSet {
public:
    ImagingDeviceSet();
    ~ImagingDeviceSet();
    ImagingDeviceSet(const ImagingDeviceSet&) = delete;
    ImagingDeviceSet& operator=(const ImagingDeviceSet&) = delete;

    bool IsValid() const { return m_set != INVALID_HANDLE_VALUE; }
    // The device at the index in enumeration order; false past the last.
    bool Device(DWORD index, SP_DEVINFO_DATA* pData) const;

    // "SYSTEM\CurrentControlSet\Control\Class\" and the driver property; empty without one.
    std::u16string DriverKeyPath(SP_DEVINFO_DATA& data) const;
    // The first hardware identifier in lower case; empty without one.
    std::u16string HardwareId(SP_DEVINFO_DATA& data) const;
    // The device's hardware key's SymbolicName; empty when it cannot be read.
    std::u16string SymbolicName(SP_DEVINFO_DATA& data) const;

private:
    HDEVINFO m_set;
};

// ASCII letters in lower case; the identifiers and paths compared here are ASCII.
std::u16string LowerText(std::u16string text);
bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b);

// The text of a BSTR; empty for a null one.
std::u16string BstrText(BSTR bstr);

// A REG_SZ or REG_EXPAND_SZ value that ends in a terminating zero and fits in 260 characters.
bool ReadRegistryText(HKEY key, const WCHAR* pszName, std::u16string* pText);

} // namespace buttonhal
