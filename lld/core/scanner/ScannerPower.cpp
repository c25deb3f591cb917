// The scanner-power event's name for a device path, and whether the event is set.
#include "lld/core/scanner/ScannerPower.h"

#include "platform/win32.h"
#include "support/utilities/TextRoutines.h"

namespace {

// Turns a device path into the name of a global event and tests that event. A path that yields no
// name and an event that cannot be opened both read as power off.
constexpr char16_t kImagingClassPart[] = u"#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

} // namespace

bool MakeScannerPowerEventName(const std::u16string& strDevicePath, std::u16string& strName) {
    // One letter case lets the searches below match any spelling of the path, and gives every
    // spelling the same event name.
    const std::u16string strUpper = MakeUpper(strDevicePath);
    const std::size_t start = strUpper.find(u"VID_");
    if (start == std::u16string::npos) {
        return false;
    }
    // Searching from start keeps end at or after it, so the length end - start cannot wrap.
    const std::size_t end = strUpper.find(kImagingClassPart, start);
    if (end == std::u16string::npos) {
        return false;
    }
    std::u16string strDevice = strUpper.substr(start, end - start);
    ReplaceChar(strDevice, u'&', u'_');
    strName = u"Global\\KRN_" + strDevice + u"_ON";
    return true;
}

bool IsScannerPowerOn(const std::u16string& strDevicePath) {
    std::u16string strName;
    if (!MakeScannerPowerEventName(strDevicePath, strName)) {
        return false;
    }
    HANDLE hEvent = OpenEventW(SYNCHRONIZE, FALSE, strName.c_str());
    if (hEvent == nullptr) {
        return false;
    }
    // A timeout of 0 tests the event and returns at once.
    const bool bOn = WaitForSingleObject(hEvent, 0) == WAIT_OBJECT_0;
    CloseHandle(hEvent);
    return bOn;
}
